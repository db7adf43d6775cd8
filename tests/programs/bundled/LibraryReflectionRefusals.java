import ixo.reflect.Method;
import ixo.reflect.Reflect;
import ixo.sys.Wrapper;

// The library's own Method objects call without java.lang.reflect's
// checks: a call the machine refuses for want of a method to run (no
// receiver, a receiver of another class, no arguments, a private method
// not made accessible) throws NoSuchMethodError instead of answering an
// empty result.
public class LibraryReflectionRefusals {
    public static class Counter {
        public int next(int n) { return n + 1; }

        private int hidden() { return 7; }
    }

    static void attempt(String name, Method method, Object receiver, Object[] arguments) {
        try {
            System.out.println(name + ": " + method.invoke(receiver, arguments).longValue);
        } catch (Throwable e) {
            System.out.println(name + ": " + e.getClass().getName() + " " + e.getMessage());
        }
    }

    public static void main(String[] args) {
        Reflect counter = Reflect.forClass(Counter.class);
        Method next = counter.findMethod("next", "(I)I");
        Object[] one = {wrapInt(41)};
        attempt("runs", next, new Counter(), one);
        attempt("no receiver", next, null, one);
        attempt("receiver of another class", next, "text", one);
        attempt("no arguments", next, new Counter(), null);
        Method hidden = counter.findMethod("hidden", "()I", Reflect.DECLARED_ONLY);
        attempt("private, not made accessible", hidden, new Counter(), new Object[0]);
        hidden.makeAccessible();
        attempt("private, made accessible", hidden, new Counter(), new Object[0]);
    }

    static Wrapper wrapInt(int value) {
        Wrapper wrapper = new Wrapper();
        wrapper.type = 'I';
        wrapper.longValue = value;
        return wrapper;
    }
}
