// Strings, builders and arrays over the machine's natives: equality and
// region matches, char searches, interning, builders that shrink and grow
// again, System.arraycopy of every kind (overlaps, element checks,
// failures), clones of arrays and objects, identity hash codes and library
// names.
//
// One line differs from the JDK, "library name": System.mapLibraryName
// gives the platform's file name of a library, "<name>.dll" on this
// machine and "lib<name>.so" on the JDK under Linux.
public class StringsAndArrays {
    static class Point implements Cloneable {
        int x;
        int[] cells = {1, 2};

        Point copy() throws CloneNotSupportedException {
            return (Point) clone();
        }
    }

    static String join(int[] a) {
        StringBuilder b = new StringBuilder("[");
        for (int i = 0; i < a.length; i++) {
            b.append(i == 0 ? "" : ",").append(a[i]);
        }
        return b.append(']').toString();
    }

    static String join(Object[] a) {
        StringBuilder b = new StringBuilder("[");
        for (int i = 0; i < a.length; i++) {
            b.append(i == 0 ? "" : ",").append(a[i]);
        }
        return b.append(']').toString();
    }

    static String join(char[] a) {
        StringBuilder b = new StringBuilder("[");
        for (int i = 0; i < a.length; i++) {
            b.append(i == 0 ? "" : ",").append((int) a[i]);
        }
        return b.append(']').toString();
    }

    static void equality() {
        String abc = "abc";
        String built = new StringBuilder("ab").append('c').toString();
        String copy = new String(abc);
        Object notAString = new StringBuilder("abc");
        System.out.println("equals " + abc.equals(built) + " " + abc.equals(copy) + " " + abc.equals("abd") + " "
            + abc.equals("ab") + " " + abc.equals("abcd") + " " + abc.equals(null) + " " + abc.equals(notAString)
            + " " + "".equals(new String()));
        System.out.println("ignoring case " + "Hello".equalsIgnoreCase("hELLO") + " "
            + "\u00e9t\u00e9".equalsIgnoreCase("\u00c9T\u00c9") + " " + "ab".equalsIgnoreCase("abc"));
        System.out.println("content " + abc.contentEquals(new StringBuilder("abc")) + " "
            + abc.contentEquals(new StringBuffer("ab")));
    }

    static void regions() {
        String hello = "Hello, world";
        StringBuilder results = new StringBuilder("regions");
        int[][] cases = {{7, 0, 5}, {7, 1, 4}, {0, 0, 0}, {12, 0, 0}, {13, 0, 0}, {12, 0, -1}, {13, 0, -1},
            {14, 0, -1}, {-1, 0, 1}, {8, 0, 5}, {0, -1, 1}};
        for (int[] c : cases) {
            results.append(' ').append(hello.regionMatches(c[0], "world", c[1], c[2]));
        }
        System.out.println(results);
        System.out.println("regions ignoring case " + hello.regionMatches(true, 0, "HELLO", 0, 5) + " "
            + hello.regionMatches(false, 0, "HELLO", 0, 5) + " " + hello.regionMatches(true, 7, "WORLDS", 0, 6));
        System.out.println("starts " + hello.startsWith("Hell") + " " + hello.startsWith("world", 7) + " "
            + hello.startsWith("world", 8) + " " + hello.startsWith("", 12) + " " + hello.startsWith("", 13) + " "
            + hello.startsWith(hello) + " " + hello.startsWith(hello + "!"));
        System.out.println("ends " + hello.endsWith("world") + " " + hello.endsWith("") + " "
            + hello.endsWith("Hello") + " " + "a".endsWith("ba"));
        System.out.println("compare " + "apple".compareTo("apply") + " " + "app".compareTo("apple") + " "
            + "b".compareTo("a") + " " + "same".compareTo("same") + " " + "Apple".compareToIgnoreCase("apple"));
    }

    static void searches() {
        String text = "banana band";
        StringBuilder forward = new StringBuilder("indexOf");
        StringBuilder backward = new StringBuilder("lastIndexOf");
        int[] froms = {-5, 0, 1, 2, 5, 10, 11, 100};
        for (int from : froms) {
            forward.append(' ').append(text.indexOf('a', from)).append('/').append(text.indexOf('d', from));
            backward.append(' ').append(text.lastIndexOf('a', from)).append('/').append(text.lastIndexOf('b', from));
        }
        System.out.println(forward);
        System.out.println(backward);
        System.out.println("whole " + text.indexOf('n') + " " + text.lastIndexOf('n') + " " + text.indexOf('z') + " "
            + text.indexOf(-1) + " " + "".indexOf('a') + " " + "".lastIndexOf('a') + " " + text.indexOf("and") + " "
            + text.lastIndexOf("an") + " " + text.indexOf("") + " " + text.indexOf("", 100));
        String wide = "x\uffff\ud83d\ude00y";
        System.out.println("wide " + wide.indexOf(0xffff) + " " + wide.indexOf(0x1f600) + " "
            + wide.lastIndexOf(0x1f600) + " " + wide.indexOf(0xd83d) + " " + wide.indexOf('y', 2));
        System.out.println("contains " + text.contains("nan") + " " + text.contains("nab"));
    }

    static void interning() {
        String literal = "interned text";
        String made = new StringBuilder("interned ").append("text").toString();
        System.out.println("intern " + (made == literal) + " " + (made.intern() == literal) + " "
            + (literal.intern() == literal));
        String fresh = new StringBuilder("not a literal ").append(42).toString();
        String again = new StringBuilder("not a literal ").append(42).toString();
        System.out.println("intern new " + (fresh.intern() == again.intern()) + " " + (fresh.intern() == fresh));
    }

    static void builders() {
        StringBuilder b = new StringBuilder("hello world");
        b.setLength(5);
        System.out.println("shrunk [" + b + "] " + b.length());
        b.setLength(8);
        System.out.println("padded " + join(b.toString().toCharArray()));
        b.setLength(0);
        b.append("again");
        b.setLength(7);
        b.setCharAt(6, '!');
        System.out.println("regrown " + join(b.toString().toCharArray()));
        StringBuffer sb = new StringBuffer("buffer");
        sb.setLength(2);
        sb.setLength(3);
        sb.append("end");
        System.out.println("buffer " + join(sb.toString().toCharArray()));
        StringBuilder growing = new StringBuilder();
        for (int i = 0; i < 200; i++) {
            growing.append((char) ('a' + i % 26));
        }
        growing.delete(10, 190).insert(5, "--").reverse();
        System.out.println("grown " + growing + " " + growing.indexOf("ts") + " " + growing.lastIndexOf("j"));
    }

    static void copies() {
        int[] up = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
        System.arraycopy(up, 0, up, 3, 6);
        int[] down = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
        System.arraycopy(down, 4, down, 1, 6);
        System.out.println("overlaps " + join(up) + " " + join(down));
        char[] chars = "abcdef".toCharArray();
        System.arraycopy(chars, 1, chars, 0, 5);
        long[] longs = {1L << 40, -1L, 3L};
        long[] longCopy = new long[4];
        System.arraycopy(longs, 0, longCopy, 1, 3);
        System.out.println("other types " + new String(chars) + " " + longCopy[1] + " " + longCopy[2] + " "
            + longCopy[3]);
        Object[] mixed = {null, null, "s", null};
        Integer[] integers = {7, 7, 7, 7};
        try {
            System.arraycopy(mixed, 0, integers, 0, 4);
            System.out.println("no ArrayStoreException");
        } catch (ArrayStoreException e) {
            System.out.println("ArrayStoreException after the nulls " + join(integers));
        }
        Object[] objects = {"a", "b", "c"};
        String[] strings = new String[3];
        System.arraycopy(objects, 0, strings, 0, 3);
        Object[] same = {"x", "y", "z", "w"};
        System.arraycopy(same, 0, same, 1, 3);
        System.out.println("references " + join(strings) + " " + join(same));
        Object[][] attempts = {{null, new int[1]}, {new int[1], null}, {new int[1], new long[1]},
            {new String[1], new int[1]}, {new int[1], new int[1], 1}, {new int[1], new int[1], -1}};
        StringBuilder failures = new StringBuilder("failures");
        for (Object[] attempt : attempts) {
            int from = attempt.length > 2 ? (Integer) attempt[2] : 0;
            try {
                System.arraycopy(attempt[0], from, attempt[1], 0, 1);
                failures.append(" none");
            } catch (NullPointerException e) {
                failures.append(" NullPointer");
            } catch (ArrayIndexOutOfBoundsException e) {
                failures.append(" ArrayIndexOutOfBounds");
            } catch (ArrayStoreException e) {
                failures.append(" ArrayStore");
            }
        }
        System.out.println(failures);
    }

    static void clones() throws CloneNotSupportedException {
        int[] numbers = {3, 1, 4};
        int[] numbersCopy = numbers.clone();
        numbersCopy[0] = 9;
        String[][] grid = {{"a"}, {"b", "c"}};
        String[][] gridCopy = grid.clone();
        gridCopy[1] = new String[] {"z"};
        System.out.println("array clones " + join(numbers) + " " + join(numbersCopy) + " " + join(grid[1]) + " "
            + (gridCopy[0] == grid[0]) + " " + gridCopy.getClass().getName());
        Point point = new Point();
        point.x = 5;
        Point copy = point.copy();
        copy.x = 6;
        copy.cells[0] = 10;
        System.out.println("object clone " + point.x + " " + copy.x + " " + (copy.cells == point.cells) + " "
            + point.cells[0] + " " + (copy.getClass() == Point.class));
        try {
            new StringsAndArrays().clone();
            System.out.println("cloned without Cloneable");
        } catch (CloneNotSupportedException e) {
            System.out.println("CloneNotSupportedException " + e.getMessage());
        }
    }

    static void identities() {
        Object first = new Object();
        Object second = new Object();
        System.out.println("identity " + (System.identityHashCode(first) == first.hashCode()) + " "
            + (System.identityHashCode(first) == System.identityHashCode(first)) + " "
            + (System.identityHashCode(first) != System.identityHashCode(second)) + " "
            + System.identityHashCode(null));
        System.out.println("library name " + System.mapLibraryName("zip"));
        try {
            System.loadLibrary("no-such-library-anywhere");
            System.out.println("loaded");
        } catch (UnsatisfiedLinkError e) {
            System.out.println("UnsatisfiedLinkError");
        }
    }

    public static void main(String[] args) throws CloneNotSupportedException {
        equality();
        regions();
        searches();
        interning();
        builders();
        copies();
        clones();
        identities();
    }
}
