// Constants of interfaces that are not compile-time constants, used through
// a class that implements or inherits the interface: javac names the class
// (or the subinterface) in the field reference, so resolution must go on
// from the class chain into the interfaces, each interface's own
// superinterfaces too.
public class InterfaceConstants {
    static String made(String name) {
        System.out.println("initialising " + name);
        return name;
    }

    interface Consts {
        Object LOCK = new Object();
        int[] TABLE = {1, 2, 3};
    }

    interface Base {
        String K = made("Base.K");
    }

    interface Middle extends Base {
        String M = made("Middle.M");
    }

    interface Other {
        String O = made("Other.O");
    }

    static class A implements Other, Middle {
    }

    static class B extends A {
        static String own = "B.own";
    }

    static class Shadow implements Base {
        static String K = "Shadow.K";
    }

    static class User implements Consts {
        static void run() {
            synchronized (LOCK) {
                System.out.println("TABLE: " + TABLE.length + " " + TABLE[2]);
            }
            Object lock = LOCK;
            System.out.println("same LOCK: " + (lock == Consts.LOCK));
        }
    }

    public static void main(String[] args) {
        User.run();
        System.out.println("A.K: " + A.K);
        System.out.println("B.K: " + B.K);
        System.out.println("B.M: " + B.M);
        System.out.println("B.O: " + B.O);
        System.out.println("Middle.K: " + Middle.K);
        System.out.println("B.own: " + B.own);
        System.out.println("Shadow.K: " + Shadow.K);
    }
}
