// Reflective calls that cannot run. Some classes here are compiled again
// from later/RefusedReflectiveCalls.java after this file: a method made
// abstract after a subclass that does not implement it was compiled, an
// abstract method declared between a class and its subclass, and an
// interface that gained a method its implementation lacks. Invoking what
// the receiver cannot run throws InvocationTargetException caused by
// AbstractMethodError, as a direct call throws the error itself. The
// library's own checks (receiver, arguments, access, abstract class)
// throw their exceptions before anything runs.
import java.lang.reflect.InvocationTargetException;

public class RefusedReflectiveCalls {
    interface Call {
        Object run() throws Exception;
    }

    static void attempt(String name, Call call) {
        String outcome;
        try {
            outcome = String.valueOf(call.run());
        } catch (InvocationTargetException e) {
            outcome = "InvocationTargetException caused by " + e.getCause().getClass().getName();
        } catch (Throwable e) {
            outcome = e.getClass().getName();
        }
        System.out.println(name + ": " + outcome);
    }

    public static void main(String[] args) {
        attempt("method made abstract, subclass without it", new Call() {
            public Object run() throws Exception {
                return RefusedAbstract.class.getMethod("m").invoke(new RefusedLacking());
            }
        });
        attempt("the same, called directly", new Call() {
            public Object run() {
                return ((RefusedAbstract) new RefusedLacking()).m();
            }
        });
        attempt("method made abstract, subclass with it", new Call() {
            public Object run() throws Exception {
                return RefusedAbstract.class.getMethod("m").invoke(new RefusedImplementing());
            }
        });
        attempt("abstract method declared in between", new Call() {
            public Object run() throws Exception {
                return RefusedTop.class.getMethod("m").invoke(new RefusedBottom());
            }
        });
        attempt("interface method the class lacks", new Call() {
            public Object run() throws Exception {
                return RefusedFace.class.getMethod("m").invoke(new RefusedFaceless());
            }
        });
        attempt("null receiver", new Call() {
            public Object run() throws Exception {
                return RefusedTop.class.getMethod("m").invoke(null);
            }
        });
        attempt("receiver of another class", new Call() {
            public Object run() throws Exception {
                return RefusedTop.class.getMethod("m").invoke("text");
            }
        });
        attempt("too many arguments", new Call() {
            public Object run() throws Exception {
                return RefusedTop.class.getMethod("m").invoke(new RefusedTop(), 1);
            }
        });
        attempt("argument of the wrong type", new Call() {
            public Object run() throws Exception {
                return RefusedTop.class.getMethod("add", int.class).invoke(new RefusedTop(), "one");
            }
        });
        attempt("private method without setAccessible", new Call() {
            public Object run() throws Exception {
                return RefusedTop.class.getDeclaredMethod("secret").invoke(new RefusedTop());
            }
        });
        attempt("abstract class's constructor", new Call() {
            public Object run() throws Exception {
                return RefusedAbstract.class.getDeclaredConstructor().newInstance();
            }
        });
        attempt("method that throws", new Call() {
            public Object run() throws Exception {
                return RefusedTop.class.getMethod("add", int.class).invoke(new RefusedTop(), -1);
            }
        });
        attempt("method that runs", new Call() {
            public Object run() throws Exception {
                return RefusedTop.class.getMethod("add", int.class).invoke(new RefusedTop(), 41);
            }
        });
    }
}

abstract class RefusedAbstract {
    public int m() { return 1; }
}

class RefusedLacking extends RefusedAbstract {
}

class RefusedImplementing extends RefusedAbstract {
    public int m() { return 2; }
}

class RefusedTop {
    public int m() { return 3; }

    public int add(int n) {
        if (n < 0) {
            throw new IllegalStateException("negative");
        }
        return n + 1;
    }

    private int secret() { return 4; }
}

class RefusedMiddle extends RefusedTop {
}

class RefusedBottom extends RefusedMiddle {
}

interface RefusedFace {
}

class RefusedFaceless implements RefusedFace {
}
