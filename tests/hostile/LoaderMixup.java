import java.lang.reflect.InvocationTargetException;
import java.lang.reflect.Method;

// Two user loaders each define a class named LoaderMixup$AlienBee, from
// different class files: the first's has f()I and a reference field where
// the second's has g()J and an int. The machine finds a class by its name
// whatever the loader, the newest definition winning, so code of the second
// loader hands its AlienBee to code linked against the first's. The machine
// must refuse that object where the code uses it (IncompatibleClassChangeError
// at a call or field access, ClassCastException at a cast), never run one
// class's method or field slot on the other. The JDK keeps each loader's
// classes apart (the second loader's code links to an AlienUser of its own,
// made from OtherUser), so the mix never happens there and the expected
// output is the machine's.
public class LoaderMixup {
    // The first loader's AlienBee and AlienUser, linked to each other.
    public static class PlainBee {
        public Object ref = "first";

        public int f() {
            return 42;
        }
    }

    public static class PlainUser implements Comparable {
        public static PlainBee held;

        public static int call(PlainBee bee) {
            return bee.f();
        }

        public static Object read(PlainBee bee) {
            return bee.ref;
        }

        public static void write(PlainBee bee) {
            bee.ref = "planted";
        }

        public static int callHeld() {
            return held.f();
        }

        public int compareTo(Object other) {
            return ((PlainBee) other).f();
        }
    }

    // The second loader's AlienBee, and its AlienCaller, whose OtherUser
    // becomes AlienUser: the first loader's, already in the class tables.
    public static class OtherBee {
        public int count = 5;

        public long g() {
            return 7L;
        }
    }

    public static class OtherUser implements Comparable {
        public static OtherBee held;

        public static int call(OtherBee bee) {
            return 0;
        }

        public static Object read(OtherBee bee) {
            return null;
        }

        public static void write(OtherBee bee) {
        }

        public static int callHeld() {
            return 0;
        }

        public int compareTo(Object other) {
            return 0;
        }
    }

    public static class OtherCaller {
        public static Object call() {
            return OtherUser.call(new OtherBee());
        }

        public static Object read() {
            return OtherUser.read(new OtherBee());
        }

        public static Object write() {
            OtherUser.write(new OtherBee());
            return "written";
        }

        public static Object hold() {
            OtherUser.held = new OtherBee();
            return OtherUser.callHeld();
        }

        public static Object cast() {
            Comparable user = new OtherUser();
            return user.compareTo(new OtherBee());
        }
    }

    static void attempt(Class<?> owner, String name) {
        try {
            for (Method method : owner.getMethods()) {
                if (method.getName().equals(name)) {
                    System.out.println(name + ": " + method.invoke(null));
                }
            }
        } catch (InvocationTargetException e) {
            System.out.println(name + ": " + e.getCause().getClass().getName());
        } catch (Throwable t) {
            System.out.println(name + ": " + t.getClass().getName());
        }
    }

    public static void main(String[] args) throws Exception {
        RenamingLoader first = new RenamingLoader("Plain", "Alien");
        Class<?> user = first.loadClass("LoaderMixup$AlienUser");
        Class<?> firstBee = first.loadClass("LoaderMixup$AlienBee");
        // The user's code links to the first AlienBee while it is the only one.
        for (Method method : user.getMethods()) {
            if (method.getName().equals("call")) {
                System.out.println("call on the first: " + method.invoke(null, firstBee.newInstance()));
            }
        }
        RenamingLoader second = new RenamingLoader("Other", "Alien");
        Class<?> secondBee = second.loadClass("LoaderMixup$AlienBee");
        System.out.println("two classes of one name: " + (firstBee != secondBee) + " "
                + firstBee.getName().equals(secondBee.getName()));
        Class<?> caller = second.loadClass("LoaderMixup$AlienCaller");
        for (String name : new String[] {"call", "read", "write", "hold", "cast"}) {
            attempt(caller, name);
        }
        System.out.println("done");
    }
}
