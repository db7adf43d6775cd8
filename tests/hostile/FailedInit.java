// A class whose initialiser fails after it made an instance of itself and
// its Class object. The class leaves the class tables, but the instance
// lives on: calls on it run the class's code, read its constant pool and
// its name, and find its Class object, collections or not, so everything
// the class record points into must live as long as the record. The JDK
// wraps the initialiser's exception in ExceptionInInitializerError; the
// machine leaves it as thrown, and the rest is what the JDK prints.
public class FailedInit {
    static Object keep;

    static class Bad {
        int v = 7;

        static {
            keep = new Bad();
            keep.getClass();
            if (keep != null) {
                throw new RuntimeException("clinit fails");
            }
        }

        public String toString() {
            return "Bad";
        }
    }

    public static void main(String[] args) {
        try {
            new Bad();
        } catch (Throwable t) {
            System.out.println("first use: " + t.getClass().getName());
        }
        System.out.println("toString: " + keep.toString());
        // Collections that find the Class object held by the class alone,
        // then new objects that take the handles it would have left.
        for (int i = 0; i < 20; i++) {
            Object[] junk = new Object[10000];
            System.gc();
        }
        Object[] fill = new Object[1000];
        for (int i = 0; i < fill.length; i++) {
            fill[i] = "s" + i;
        }
        System.out.println("class: " + keep.getClass().getName());
        System.out.println("same Class object: " + (keep.getClass() == keep.getClass()));
        try {
            new Bad();
        } catch (Throwable t) {
            System.out.println("second use: " + t.getClass().getName());
        }
    }
}
