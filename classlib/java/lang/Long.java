package java.lang;

/**
 * A long as an object. The machine reads and writes the value as the first
 * field. Text is read as on the Java platform: an optional sign, then chars
 * that Character.digit reads as digits of the radix (so the decimal digits
 * of every script), with the platform's NumberFormatException messages.
 * The machine's number natives write the text. Integer, Short and Byte
 * share the helpers here.
 */
public final class Long extends Number implements Comparable<Long> {
    /** The Class of the primitive type long. */
    public static final Class<Long> TYPE = (Class<Long>) Class.forPrimitive('J');

    public static final long MIN_VALUE = 0x8000000000000000L;
    public static final long MAX_VALUE = 0x7fffffffffffffffL;
    public static final int SIZE = 64;
    public static final int BYTES = 8;
    /** Flag of the formatting natives: the bits as digits of a power of two, without sign. */
    static final int UNSIGNED = 1;

    private static final Long[] CACHE = new Long[256];

    static {
        for (int i = 0; i < CACHE.length; i++) {
            CACHE[i] = new Long(i - 128);
        }
    }

    private final long value;

    public Long(long value) {
        this.value = value;
    }

    public Long(String text) throws NumberFormatException {
        this.value = parseLong(text, 10);
    }

    public static Long valueOf(long value) {
        return value >= -128 && value <= 127 ? CACHE[(int) value + 128] : new Long(value);
    }

    public static Long valueOf(String text) throws NumberFormatException {
        return valueOf(parseLong(text, 10));
    }

    public static Long valueOf(String text, int radix) throws NumberFormatException {
        return valueOf(parseLong(text, radix));
    }

    public static long parseLong(String text) throws NumberFormatException {
        return parseLong(text, 10);
    }

    /** An optional sign and digits of the radix, nothing else; the value must fit. */
    public static long parseLong(String text, int radix) throws NumberFormatException {
        return parse(text, radix, MIN_VALUE);
    }

    /** Decimal, or hexadecimal after "0x", "0X" or "#", or octal after "0"; an optional sign first. */
    public static Long decode(String text) throws NumberFormatException {
        return valueOf(decode(text, true));
    }

    public byte byteValue() {
        return (byte) value;
    }

    public short shortValue() {
        return (short) value;
    }

    public int intValue() {
        return (int) value;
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
        return toString(value, 10);
    }

    public static String toString(long value) {
        return toString(value, 10);
    }

    /** Digits of the radix (10 when the radix is out of range), with a '-' for negative values. */
    public static String toString(long value, int radix) {
        return format(value, validRadix(radix), 0);
    }

    public static String toHexString(long value) {
        return format(value, 16, UNSIGNED);
    }

    public static String toOctalString(long value) {
        return format(value, 8, UNSIGNED);
    }

    public static String toBinaryString(long value) {
        return format(value, 2, UNSIGNED);
    }

    public static String toUnsignedString(long value) {
        if (value >= 0) {
            return toString(value, 10);
        }
        // Halve without the sign, then the last digit and what is left of the value.
        long quotient = (value >>> 1) / 5;
        long remainder = value - quotient * 10;
        return toString(quotient, 10) + remainder;
    }

    public int hashCode() {
        return hashCode(value);
    }

    public static int hashCode(long value) {
        return (int) (value ^ value >>> 32);
    }

    public boolean equals(Object other) {
        return other instanceof Long && ((Long) other).value == value;
    }

    public int compareTo(Long other) {
        return compare(value, other.value);
    }

    public static int compare(long x, long y) {
        return x < y ? -1 : x == y ? 0 : 1;
    }

    public static int compareUnsigned(long x, long y) {
        return compare(x + MIN_VALUE, y + MIN_VALUE);
    }

    public static long sum(long a, long b) {
        return a + b;
    }

    public static long max(long a, long b) {
        return a >= b ? a : b;
    }

    public static long min(long a, long b) {
        return a <= b ? a : b;
    }

    public static int signum(long value) {
        return (int) (value >> 63 | -value >>> 63);
    }

    public static int bitCount(long value) {
        return Integer.bitCount((int) value) + Integer.bitCount((int) (value >>> 32));
    }

    public static int numberOfLeadingZeros(long value) {
        int high = (int) (value >>> 32);
        return high != 0 ? Integer.numberOfLeadingZeros(high) : 32 + Integer.numberOfLeadingZeros((int) value);
    }

    public static int numberOfTrailingZeros(long value) {
        int low = (int) value;
        return low != 0 ? Integer.numberOfTrailingZeros(low) : 32 + Integer.numberOfTrailingZeros((int) (value >>> 32));
    }

    public static long highestOneBit(long value) {
        return value & MIN_VALUE >>> numberOfLeadingZeros(value);
    }

    public static long lowestOneBit(long value) {
        return value & -value;
    }

    public static long rotateLeft(long value, int distance) {
        return value << distance | value >>> -distance;
    }

    public static long rotateRight(long value, int distance) {
        return value >>> distance | value << -distance;
    }

    public static long reverse(long value) {
        return (long) Integer.reverse((int) value) << 32 | Integer.reverse((int) (value >>> 32)) & 0xffffffffL;
    }

    public static long reverseBytes(long value) {
        long high = Integer.reverseBytes((int) value);
        return high << 32 | Integer.reverseBytes((int) (value >>> 32)) & 0xffffffffL;
    }

    /** The radix, or 10 for one out of range, as toString takes it. */
    static int validRadix(int radix) {
        return radix < Character.MIN_RADIX || radix > Character.MAX_RADIX ? 10 : radix;
    }

    /** The value's digits by the formatting native; room for '-' and 64 binary digits. */
    private static String format(long value, int radix, int flags) {
        char[] text = new char[65];
        return new String(text, 0, ixo.sys.Wrapper.formatLong(value, text, 0, radix, flags));
    }

    /**
     * The value of an optional sign and digits of the radix, between min and
     * -(min + 1): min is the most negative value of the type parsed (long or
     * int).
     */
    static long parse(String text, int radix, long min) throws NumberFormatException {
        if (text == null) {
            throw new NumberFormatException("Cannot parse null string");
        }
        if (radix < Character.MIN_RADIX) {
            throw new NumberFormatException("radix " + radix + " less than Character.MIN_RADIX");
        }
        if (radix > Character.MAX_RADIX) {
            throw new NumberFormatException("radix " + radix + " greater than Character.MAX_RADIX");
        }
        char[] chars = text.toCharArray();
        int bits = 0;
        for (int i = 0; i < chars.length; i++) {
            bits |= chars[i];
        }
        if (bits >= 0x80) {
            return parseDigits(chars, text, radix, min);
        }
        // The machine's parsing natives read ASCII text as Character.digit
        // does, and raise where the text is no number of the type.
        int start = chars.length > 1 && chars[0] == '+' && chars[1] != '-' ? 1 : 0;
        try {
            return min == MIN_VALUE ? ixo.sys.Wrapper.parseLong(chars, start, chars.length - start, radix)
                    : ixo.sys.Wrapper.parseInt(chars, start, chars.length - start, radix);
        } catch (NumberFormatException e) {
            throw notANumber(text, radix);
        }
    }

    /**
     * parse for any chars: the value is gathered below zero, where the most
     * negative one fits.
     */
    private static long parseDigits(char[] chars, String text, int radix, long min) throws NumberFormatException {
        int length = chars.length;
        int i = length > 0 && (chars[0] == '-' || chars[0] == '+') ? 1 : 0;
        if (i == length) {
            throw notANumber(text, radix);
        }
        boolean negative = chars[0] == '-';
        long limit = negative ? min : min + 1;
        long stepLimit = limit / radix;
        long value = 0;
        for (; i < length; i++) {
            int digit = Character.digit(chars[i], radix);
            // stepLimit * radix >= limit: neither step below wraps around.
            if (digit < 0 || value < stepLimit || value * radix < limit + digit) {
                throw notANumber(text, radix);
            }
            value = value * radix - digit;
        }
        return negative ? value : -value;
    }

    /** The Java platform's exception for a text that is no number of the radix. */
    private static NumberFormatException notANumber(String text, int radix) {
        return new NumberFormatException("For input string: \"" + text + "\""
                + (radix == 10 ? "" : " under radix " + radix));
    }

    /**
     * The common work of the decode methods: sign and radix prefix, then the
     * digits with the sign parsed as a long (wide) or an int.
     */
    static long decode(String text, boolean wide) throws NumberFormatException {
        if (text.isEmpty()) {
            throw new NumberFormatException("Zero length string");
        }
        int index = 0;
        boolean negative = text.charAt(0) == '-';
        if (negative || text.charAt(0) == '+') {
            index++;
        }
        int radix = 10;
        if (text.startsWith("0x", index) || text.startsWith("0X", index)) {
            index += 2;
            radix = 16;
        } else if (text.startsWith("#", index)) {
            index++;
            radix = 16;
        } else if (text.startsWith("0", index) && text.length() > index + 1) {
            index++;
            radix = 8;
        }
        if (text.startsWith("-", index) || text.startsWith("+", index)) {
            throw new NumberFormatException("Sign character in wrong position");
        }
        String digits = negative ? "-" + text.substring(index) : text.substring(index);
        return wide ? parseLong(digits, radix) : Integer.parseInt(digits, radix);
    }
}
