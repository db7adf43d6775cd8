import java.lang.reflect.Field;

// A class is initialised once, whatever reaches it: reading and writing its
// static fields through reflection keeps the values its initialiser and later
// code gave them, and the boxes of Integer's cache keep their identity.
public class InitialiseOnce {
    public static class Counted {
        public static int runs;
        public static int value = 5;

        static {
            runs++;
            System.out.println("Counted initialised");
        }
    }

    public static void main(String[] args) throws Exception {
        Field value = Counted.class.getField("value");
        Field runs = Counted.class.getField("runs");
        System.out.println("value " + value.getInt(null));
        value.setInt(null, 9);
        System.out.println("after set: reflection " + value.getInt(null) + ", static " + Counted.value);
        value.set(null, Integer.valueOf(11));
        System.out.println("after set: reflection " + value.get(null) + ", static " + Counted.value);
        System.out.println("initialiser runs " + runs.getInt(null));
        Integer boxed = Integer.valueOf(100);
        Field max = Integer.class.getField("MAX_VALUE");
        System.out.println("Integer.MAX_VALUE " + max.get(null) + ", " + max.getInt(null));
        System.out.println("same box " + (boxed == Integer.valueOf(100)));
    }
}
