package java.lang;

/**
 * A long as an object. The machine reads and writes the value as the first
 * field. The text conversions of Integer, Short and Byte are the ones here.
 */
public final class Long extends Number implements Comparable<Long> {
    public static final long MIN_VALUE = 0x8000000000000000L;
    public static final long MAX_VALUE = 0x7fffffffffffffffL;
    public static final int SIZE = 64;
    public static final int BYTES = 8;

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
        return parse(text, radix, MIN_VALUE, MAX_VALUE);
    }

    /** Decimal, or hexadecimal after "0x", "0X" or "#", or octal after "0"; an optional sign first. */
    public static Long decode(String text) throws NumberFormatException {
        return valueOf(decode(text, MIN_VALUE, MAX_VALUE));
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
        if (radix < Character.MIN_RADIX || radix > Character.MAX_RADIX) {
            radix = 10;
        }
        char[] buffer = new char[65];
        int position = buffer.length;
        // Negative values are worked on as such, so MIN_VALUE needs no care.
        long rest = value > 0 ? -value : value;
        do {
            buffer[--position] = Character.forDigit((int) -(rest % radix), radix);
            rest /= radix;
        } while (rest != 0);
        if (value < 0) {
            buffer[--position] = '-';
        }
        return new String(buffer, position, buffer.length - position);
    }

    public static String toHexString(long value) {
        return unsignedDigits(value, 4);
    }

    public static String toOctalString(long value) {
        return unsignedDigits(value, 3);
    }

    public static String toBinaryString(long value) {
        return unsignedDigits(value, 1);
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

    /** The bits in digits of 2^shift, without sign. */
    static String unsignedDigits(long bits, int shift) {
        char[] buffer = new char[64];
        int position = buffer.length;
        int mask = (1 << shift) - 1;
        do {
            buffer[--position] = Character.forDigit((int) bits & mask, 1 << shift);
            bits >>>= shift;
        } while (bits != 0);
        return new String(buffer, position, buffer.length - position);
    }

    /**
     * The value of an optional '+' or '-' and digits of the radix, which must
     * lie in [min, max]. The messages are the JDK's.
     */
    static long parse(String text, int radix, long min, long max) throws NumberFormatException {
        if (text == null) {
            throw new NumberFormatException("Cannot parse null string");
        }
        if (radix < Character.MIN_RADIX) {
            throw new NumberFormatException("radix " + radix + " less than Character.MIN_RADIX");
        }
        if (radix > Character.MAX_RADIX) {
            throw new NumberFormatException("radix " + radix + " greater than Character.MAX_RADIX");
        }
        int length = text.length();
        int i = 0;
        boolean negative = false;
        if (length > 0 && (text.charAt(0) == '-' || text.charAt(0) == '+')) {
            negative = text.charAt(0) == '-';
            i++;
        }
        if (i == length) {
            throw forInputString(text, radix);
        }
        // Accumulated negatively, since the negative range is the larger one.
        long limit = negative ? min : -max;
        long result = 0;
        for (; i < length; i++) {
            int digit = Character.digit(text.charAt(i), radix);
            if (digit < 0 || result < limit / radix) {
                throw forInputString(text, radix);
            }
            result *= radix;
            if (result < limit + digit) {
                throw forInputString(text, radix);
            }
            result -= digit;
        }
        return negative ? result : -result;
    }

    /** The common work of the decode methods: sign, radix prefix, then parse within [min, max]. */
    static long decode(String text, long min, long max) throws NumberFormatException {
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
        String digits = text.substring(index);
        return parse(negative ? "-" + digits : digits, radix, min, max);
    }

    static NumberFormatException forInputString(String text, int radix) {
        return new NumberFormatException("For input string: \"" + text + "\""
                + (radix == 10 ? "" : " under radix " + radix));
    }
}
