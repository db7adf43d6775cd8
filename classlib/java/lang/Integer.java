package java.lang;

/**
 * An int as an object. The machine reads and writes the value as the first
 * field. Text is read and written as Long's is.
 */
public final class Integer extends Number implements Comparable<Integer> {
    /** The Class of the primitive type int. */
    public static final Class<Integer> TYPE = (Class<Integer>) Class.forPrimitive('I');

    public static final int MIN_VALUE = 0x80000000;
    public static final int MAX_VALUE = 0x7fffffff;
    public static final int SIZE = 32;
    public static final int BYTES = 4;

    private static final Integer[] CACHE = new Integer[256];

    static {
        for (int i = 0; i < CACHE.length; i++) {
            CACHE[i] = new Integer(i - 128);
        }
    }

    private final int value;

    public Integer(int value) {
        this.value = value;
    }

    public Integer(String text) throws NumberFormatException {
        this.value = parseInt(text, 10);
    }

    /** The same object for the same value from -128 to 127. */
    public static Integer valueOf(int value) {
        return value >= -128 && value <= 127 ? CACHE[value + 128] : new Integer(value);
    }

    public static Integer valueOf(String text) throws NumberFormatException {
        return valueOf(parseInt(text, 10));
    }

    public static Integer valueOf(String text, int radix) throws NumberFormatException {
        return valueOf(parseInt(text, radix));
    }

    public static int parseInt(String text) throws NumberFormatException {
        return parseInt(text, 10);
    }

    public static int parseInt(String text, int radix) throws NumberFormatException {
        return (int) Long.parse(text, radix, MIN_VALUE);
    }

    public static Integer decode(String text) throws NumberFormatException {
        return valueOf((int) Long.decode(text, false));
    }

    public byte byteValue() {
        return (byte) value;
    }

    public short shortValue() {
        return (short) value;
    }

    public int intValue() {
        return value;
    }

    public long longValue() {
        return value;
    }

    public float floatValue() {
        return (float) value;
    }

    public double doubleValue() {
        return (double) value;
    }

    public String toString() {
        return format(value, 10, 0);
    }

    public static String toString(int value) {
        return format(value, 10, 0);
    }

    /** Digits of the radix (10 when the radix is out of range), with a '-' for negative values. */
    public static String toString(int value, int radix) {
        return format(value, Long.validRadix(radix), 0);
    }

    public static String toHexString(int value) {
        return format(value, 16, Long.UNSIGNED);
    }

    public static String toOctalString(int value) {
        return format(value, 8, Long.UNSIGNED);
    }

    public static String toBinaryString(int value) {
        return format(value, 2, Long.UNSIGNED);
    }

    public static String toUnsignedString(int value) {
        return Long.toString(toUnsignedLong(value), 10);
    }

    public static String toUnsignedString(int value, int radix) {
        return Long.toString(toUnsignedLong(value), radix);
    }

    public static long toUnsignedLong(int value) {
        return value & 0xffffffffL;
    }

    public static int compareUnsigned(int x, int y) {
        return compare(x + MIN_VALUE, y + MIN_VALUE);
    }

    public static int divideUnsigned(int dividend, int divisor) {
        return (int) (toUnsignedLong(dividend) / toUnsignedLong(divisor));
    }

    public static int remainderUnsigned(int dividend, int divisor) {
        return (int) (toUnsignedLong(dividend) % toUnsignedLong(divisor));
    }

    public int hashCode() {
        return value;
    }

    public static int hashCode(int value) {
        return value;
    }

    public boolean equals(Object other) {
        return other instanceof Integer && ((Integer) other).value == value;
    }

    public int compareTo(Integer other) {
        return compare(value, other.value);
    }

    public static int compare(int x, int y) {
        return x < y ? -1 : x == y ? 0 : 1;
    }

    public static int sum(int a, int b) {
        return a + b;
    }

    public static int max(int a, int b) {
        return a >= b ? a : b;
    }

    public static int min(int a, int b) {
        return a <= b ? a : b;
    }

    public static int signum(int value) {
        return value >> 31 | -value >>> 31;
    }

    public static int bitCount(int value) {
        value = value - (value >>> 1 & 0x55555555);
        value = (value & 0x33333333) + (value >>> 2 & 0x33333333);
        value = value + (value >>> 4) & 0x0f0f0f0f;
        value = value + (value >>> 8);
        value = value + (value >>> 16);
        return value & 0x3f;
    }

    public static int numberOfLeadingZeros(int value) {
        if (value == 0) {
            return 32;
        }
        int n = 0;
        for (int shift = 16; shift > 0; shift >>= 1) {
            if (value >>> (32 - shift) == 0) {
                n += shift;
                value <<= shift;
            }
        }
        return n;
    }

    public static int numberOfTrailingZeros(int value) {
        return value == 0 ? 32 : 31 - numberOfLeadingZeros(value & -value);
    }

    public static int highestOneBit(int value) {
        return value & MIN_VALUE >>> numberOfLeadingZeros(value);
    }

    public static int lowestOneBit(int value) {
        return value & -value;
    }

    public static int rotateLeft(int value, int distance) {
        return value << distance | value >>> -distance;
    }

    public static int rotateRight(int value, int distance) {
        return value >>> distance | value << -distance;
    }

    public static int reverse(int value) {
        value = (value & 0x55555555) << 1 | value >>> 1 & 0x55555555;
        value = (value & 0x33333333) << 2 | value >>> 2 & 0x33333333;
        value = (value & 0x0f0f0f0f) << 4 | value >>> 4 & 0x0f0f0f0f;
        return reverseBytes(value);
    }

    public static int reverseBytes(int value) {
        return value << 24 | (value & 0xff00) << 8 | value >>> 8 & 0xff00 | value >>> 24;
    }

    /** The value's digits by the formatting native; room for '-' and 32 binary digits. */
    private static String format(int value, int radix, int flags) {
        char[] text = new char[33];
        return new String(text, 0, ixo.sys.Wrapper.formatInt(value, text, 0, radix, flags));
    }
}
