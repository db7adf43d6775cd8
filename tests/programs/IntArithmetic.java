// int and long arithmetic over a table of operands that includes the edge
// values: wrapping on overflow, MIN / -1, division and remainder signs,
// division by zero, shifts with out-of-range counts and comparisons. The
// operands come from arrays so that nothing is folded at compile time.
public class IntArithmetic {
    static final int[] INTS = {0, 1, -1, 7, -7, 3, Integer.MAX_VALUE, Integer.MIN_VALUE, 0x55555555, 123456789};
    static final long[] LONGS = {0L, 1L, -1L, 7L, -7L, Long.MAX_VALUE, Long.MIN_VALUE, 0x5555555555555555L,
        1L << 32, 4294967295L};
    static final int[] SHIFTS = {0, 1, 31, 32, 33, 63, 64, 65, -1};

    static String intDivision(int a, int b) {
        try {
            return (a / b) + " " + (a % b);
        } catch (ArithmeticException e) {
            return e.getMessage();
        }
    }

    static String longDivision(long a, long b) {
        try {
            return (a / b) + " " + (a % b);
        } catch (ArithmeticException e) {
            return e.getMessage();
        }
    }

    static void ints() {
        for (int a : INTS) {
            for (int b : INTS) {
                System.out.println("int " + a + " " + b + ": " + (a + b) + " " + (a - b) + " " + (a * b) + " "
                    + intDivision(a, b) + " " + (a & b) + " " + (a | b) + " " + (a ^ b) + " "
                    + (a < b) + (a <= b) + (a == b));
            }
            StringBuilder shifts = new StringBuilder("shift " + a + ":");
            for (int s : SHIFTS) {
                shifts.append(' ').append(a << s).append('/').append(a >> s).append('/').append(a >>> s);
            }
            System.out.println(shifts);
            System.out.println("unary " + a + ": " + (-a) + " " + (~a) + " " + (long) a + " " + (a + 1L));
        }
    }

    static void longs() {
        for (long a : LONGS) {
            for (long b : LONGS) {
                System.out.println("long " + a + " " + b + ": " + (a + b) + " " + (a - b) + " " + (a * b) + " "
                    + longDivision(a, b) + " " + (a & b) + " " + (a | b) + " " + (a ^ b) + " "
                    + (a < b) + (a <= b) + (a == b));
            }
            StringBuilder shifts = new StringBuilder("shift " + a + ":");
            for (int s : SHIFTS) {
                shifts.append(' ').append(a << s).append('/').append(a >> s).append('/').append(a >>> s);
            }
            System.out.println(shifts);
            System.out.println("narrow " + a + ": " + (-a) + " " + (~a) + " " + (int) a + " " + (short) a + " "
                + (byte) a + " " + (int) (char) a);
        }
    }

    // Constants of every encoding (iconst, bipush, sipush, ldc) and the wide
    // form of iinc.
    static void constants() {
        int[] values = {-1, 0, 5, -128, 127, 128, -129, 32767, -32768, 32768, -32769, 100000};
        StringBuilder text = new StringBuilder("constants:");
        for (int v : values) {
            text.append(' ').append(v);
        }
        System.out.println(text);
        int i = 10;
        i += 1000;
        i -= 129;
        i += 127;
        i -= 128;
        System.out.println("iinc " + i);
        long l = 5;
        l += 0x100000000L;
        l *= 3;
        System.out.println("long compound " + l);
    }

    // A running checksum mixing multiplication and shifts in both widths.
    static void checksum() {
        int h = 17;
        long g = 0xcbf29ce484222325L;
        for (int i = 0; i < 10000; i++) {
            h = h * 31 + (i ^ (h >>> 7));
            g = (g ^ i) * 0x100000001b3L;
            g += g >>> 29;
        }
        System.out.println("checksum " + h + " " + g);
    }

    public static void main(String[] args) {
        ints();
        longs();
        constants();
        checksum();
    }
}
