// While the machine searches a method's handlers for a thrown exception it
// may load a catch type through the method's user loader, whose loadClass
// here allocates heavily and collects. Nothing but the search holds the
// exception then (the frame that threw it is gone), so the search must keep
// it: the handler that catches it must get the very object thrown, not
// whatever object was later made under its lost handle.
public class CatchTypeCollects {
    // Loaded by the churning loader as CatchTypeCollects$AlienThrower and
    // $AlienCaught, names on no class path, so the loader is asked for the
    // catch type while the exception is being dispatched.
    public static class PlainCaught extends RuntimeException {
    }

    public static class PlainThrower implements Runnable {
        static void fail() {
            throw new IllegalStateException("payload");
        }

        public void run() {
            try {
                fail();
            } catch (PlainCaught never) {
                System.out.println("caught as the wrong type");
            } catch (IllegalStateException expected) {
                System.out.println("caught " + expected.getClass().getName() + ": " + expected.getMessage());
            }
        }
    }

    static Object[] kept = new Object[256];

    static class ChurningLoader extends RenamingLoader {
        ChurningLoader() {
            super("Plain", "Alien");
        }

        protected Class<?> loadClass(String name, boolean resolve) throws ClassNotFoundException {
            churn();
            return super.loadClass(name, resolve);
        }

        // Garbage, a collection, then live objects of other classes that
        // take the handles the collection freed.
        static void churn() {
            for (int i = 0; i < 2000; i++) {
                kept[i & 255] = new int[i & 63];
            }
            System.gc();
            for (int i = 0; i < kept.length; i++) {
                kept[i] = (i & 1) == 0 ? (Object) new int[3] : (Object) "churn";
            }
        }
    }

    public static void main(String[] args) throws Exception {
        Runnable thrower = (Runnable) new ChurningLoader().loadClass("CatchTypeCollects$AlienThrower").newInstance();
        thrower.run();
        System.out.println("done");
    }
}
