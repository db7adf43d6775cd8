import java.lang.reflect.Field;

// A user loader's loadClass answers with a Class object of its choosing:
// another class's, or one whose record field was rewritten through
// reflection to any number. The machine must take only a java.lang.Class
// whose record is a class it has loaded, under the name it asked for, and
// otherwise fail the lookup: `new AlienB()` ends with NoClassDefFoundError
// and never makes an object of another class, nor reads a record from an
// address the program chose. The JDK's Class has no record field, so the
// expected output is the machine's.
public class ForgedClassRecord {
    public static class Dummy {
    }

    public static class Victim {
    }

    public static class PlainB {
    }

    // Loaded as ForgedClassRecord$AlienUser, whose `new` names AlienB.
    public static class PlainUser implements Runnable {
        public void run() {
            Object made = new PlainB();
            System.out.println("made " + made.getClass().getName());
        }
    }

    static Class<?> answer;

    static class ForgingLoader extends RenamingLoader {
        ForgingLoader() {
            super("Plain", "Alien");
        }

        protected Class<?> loadClass(String name, boolean resolve) throws ClassNotFoundException {
            if (name.equals("ForgedClassRecord$AlienB")) {
                return answer;
            }
            return super.loadClass(name, resolve);
        }
    }

    // Each attempt runs a new loader's AlienUser, which asks its loader
    // for AlienB afresh.
    static void attempt(String what, Class<?> answered) {
        answer = answered;
        try {
            ((Runnable) new ForgingLoader().loadClass("ForgedClassRecord$AlienUser").newInstance()).run();
        } catch (Throwable t) {
            System.out.println(what + ": " + t.getClass().getName());
        }
    }

    public static void main(String[] args) throws Exception {
        Field record = Class.class.getDeclaredField("record");
        record.setAccessible(true);
        int dummy = record.getInt(Dummy.class);
        int[] forged = {dummy + 8, dummy + 64, dummy - 8, 0x80000000, 0x80000008, -8, 1, 0, dummy};
        for (int i = 0; i < forged.length; i++) {
            record.setInt(Victim.class, forged[i]);
            attempt("forged record " + i, Victim.class);
        }
        attempt("another class's Class", Dummy.class);
        attempt("no Class", null);
        System.out.println("done");
    }
}
