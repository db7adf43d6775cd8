// StringBuilder and StringBuffer: appending every type, inserting, deleting,
// replacing, reversing, changing the length, and growth over many appends.
public class Builders {
    static String describe(CharSequence text) {
        return "[" + text + "] " + text.length();
    }

    static void appending() {
        StringBuilder b = new StringBuilder();
        Object nothing = null;
        String none = null;
        char[] chars = {'x', 'y', 'z'};
        b.append(1).append(' ').append(-2L).append(' ').append('c').append(' ').append(true).append(' ')
            .append(0.5).append(' ').append(2.5f).append(' ').append(chars).append(' ').append(chars, 1, 2)
            .append(' ').append(nothing).append(' ').append(none).append(' ').append("slice", 1, 3).append(' ')
            .append(Integer.MIN_VALUE).append(' ').append(Long.MIN_VALUE).append(' ').append((Object) "obj");
        System.out.println(describe(b));
        StringBuffer sb = new StringBuffer("buffer");
        sb.append(123).append('!').append(b.charAt(0));
        System.out.println(describe(sb));
    }

    static void editing() {
        StringBuilder b = new StringBuilder("0123456789");
        b.insert(0, "x");
        System.out.println(describe(b));
        b.insert(5, 42).insert(b.length(), '!').insert(2, true);
        System.out.println(describe(b));
        b.deleteCharAt(0);
        System.out.println(describe(b));
        b.delete(1, 5);
        System.out.println(describe(b));
        b.delete(5, 100);
        System.out.println(describe(b));
        b.replace(0, 2, "ABCD");
        System.out.println(describe(b));
        b.setCharAt(1, '-');
        System.out.println(describe(b) + " " + b.indexOf("C") + " " + b.indexOf("zz") + " " + b.lastIndexOf("D")
            + " " + b.substring(2) + " " + b.substring(1, 3));
        b.reverse();
        System.out.println(describe(b));
        b.setLength(3);
        System.out.println(describe(b));
        b.setLength(5);
        System.out.println(b.length() + " " + (int) b.charAt(3) + " " + (int) b.charAt(4));
        b.setLength(0);
        System.out.println(describe(b.append("again")));
        try {
            b.insert(99, "x");
            System.out.println("no exception");
        } catch (IndexOutOfBoundsException e) {
            System.out.println("insert out of range: IndexOutOfBounds");
        }
        try {
            b.charAt(5);
            System.out.println("no exception");
        } catch (IndexOutOfBoundsException e) {
            System.out.println("charAt out of range: IndexOutOfBounds");
        }
    }

    static void growing() {
        StringBuilder b = new StringBuilder();
        for (int i = 0; i < 2000; i++) {
            b.append(i % 10);
            if (i % 100 == 99) {
                b.append('\n');
            }
        }
        String s = b.toString();
        System.out.println("grown " + s.length() + " " + s.hashCode() + " " + s.substring(0, 12).trim());
        b.append("more");
        System.out.println("snapshot unchanged " + s.length() + " " + b.length());
        StringBuffer sb = new StringBuffer(4);
        for (int i = 0; i < 300; i++) {
            sb.append((char) ('a' + i % 26));
        }
        System.out.println("buffer grown " + sb.length() + " " + sb.toString().hashCode() + " "
            + sb.reverse().charAt(0));
    }

    public static void main(String[] args) {
        appending();
        editing();
        growing();
    }
}
