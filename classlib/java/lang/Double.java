package java.lang;

/**
 * A double as an object. The machine reads and writes the value as the
 * first field. The bit conversions and the text conversions are the
 * machine's number natives. Every NaN has the one bit pattern
 * 0x7ff8000000000000 unless the raw bits are asked for. The text of a
 * value is the machine's, not the Java platform's: up to 12 fraction
 * digits (trimmed, at least one) for 0 and magnitudes between 2^-50 and
 * 2^60, else a mantissa with "E", the exponent's sign and its digits
 * ("1.0E+20"); -0.0 reads "0.0" and the infinities "+Inf" and "-Inf".
 */
public final class Double extends Number implements Comparable<Double> {
    /** The Class of the primitive type double. */
    public static final Class<Double> TYPE = (Class<Double>) Class.forPrimitive('D');

    public static final double POSITIVE_INFINITY = 1.0 / 0.0;
    public static final double NEGATIVE_INFINITY = -1.0 / 0.0;
    public static final double NaN = 0.0d / 0.0;
    public static final double MAX_VALUE = 0x1.fffffffffffffP+1023;
    public static final double MIN_NORMAL = 0x1.0p-1022;
    public static final double MIN_VALUE = 0x0.0000000000001P-1022;
    public static final int MAX_EXPONENT = 1023;
    public static final int MIN_EXPONENT = -1022;
    public static final int SIZE = 64;
    public static final int BYTES = 8;

    /** The longest text of the formatting native: a sign, 19 integer digits, the point and 12 fraction digits. */
    private static final int TEXT_ROOM = 33;

    private final double value;

    public Double(double value) {
        this.value = value;
    }

    public Double(String text) throws NumberFormatException {
        this.value = parseDouble(text);
    }

    public static Double valueOf(double value) {
        return new Double(value);
    }

    public static Double valueOf(String text) throws NumberFormatException {
        return new Double(parseDouble(text));
    }

    /**
     * Digits with an optional point, sign and exponent, read by the parsing
     * native (which raises NumberFormatException with the text as message);
     * around it white space and a type suffix "f", "F", "d" or "D". NaN and
     * the infinities are read in the Java platform's words, "NaN" and
     * "Infinity", and in the machine's, "Inf", with a sign or without.
     */
    public static double parseDouble(String text) throws NumberFormatException {
        String trimmed = text.trim();
        boolean negative = trimmed.startsWith("-");
        String word = negative || trimmed.startsWith("+") ? trimmed.substring(1) : trimmed;
        if (word.equals("NaN")) {
            return NaN;
        }
        if (word.equals("Infinity") || word.equals("Inf")) {
            return negative ? NEGATIVE_INFINITY : POSITIVE_INFINITY;
        }
        char[] chars = trimmed.toCharArray();
        int end = chars.length;
        if (end > 1 && "fFdD".indexOf(chars[end - 1]) >= 0) {
            end--;
        }
        return ixo.sys.Wrapper.parseDouble(chars, 0, end);
    }

    public static String toString(double value) {
        char[] text = new char[TEXT_ROOM];
        return new String(text, 0, ixo.sys.Wrapper.formatDouble(value, text, 0, 0));
    }

    public String toString() {
        return toString(value);
    }

    public static boolean isNaN(double value) {
        return value != value;
    }

    public boolean isNaN() {
        return value != value;
    }

    public static boolean isInfinite(double value) {
        return value == POSITIVE_INFINITY || value == NEGATIVE_INFINITY;
    }

    public boolean isInfinite() {
        return isInfinite(value);
    }

    public static boolean isFinite(double value) {
        return value <= MAX_VALUE && value >= -MAX_VALUE;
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
        return (long) value;
    }

    public float floatValue() {
        return (float) value;
    }

    public double doubleValue() {
        return value;
    }

    public int hashCode() {
        return hashCode(value);
    }

    public static int hashCode(double value) {
        long bits = doubleToLongBits(value);
        return (int) (bits ^ bits >>> 32);
    }

    /** Equal bit patterns: NaN equals NaN, 0.0 differs from -0.0. */
    public boolean equals(Object other) {
        return other instanceof Double && doubleToLongBits(((Double) other).value) == doubleToLongBits(value);
    }

    public int compareTo(Double other) {
        return compare(value, other.value);
    }

    /** The numeric order, with -0.0 below 0.0 and NaN above everything. */
    public static int compare(double x, double y) {
        if (x < y) {
            return -1;
        }
        if (x > y) {
            return 1;
        }
        long xBits = doubleToLongBits(x);
        long yBits = doubleToLongBits(y);
        return xBits == yBits ? 0 : xBits < yBits ? -1 : 1;
    }

    public static double sum(double a, double b) {
        return a + b;
    }

    public static double max(double a, double b) {
        return Math.max(a, b);
    }

    public static double min(double a, double b) {
        return Math.min(a, b);
    }

    public static long doubleToLongBits(double value) {
        return ixo.sys.Wrapper.toLongBits_ss(value, false);
    }

    public static long doubleToRawLongBits(double value) {
        return ixo.sys.Wrapper.toLongBits_ss(value, true);
    }

    public static double longBitsToDouble(long bits) {
        return ixo.sys.Wrapper.bitsToDouble_ss(bits);
    }

    /**
     * Whether the value is -0.0. Nothing but a division by zero, which this
     * machine refuses, and the bits tell the two zeros apart, so the bits of
     * a zero come from the machine's native.
     */
    static boolean isNegativeZero(double value) {
        return value == 0 && ixo.sys.Wrapper.toLongBits_ss(value, true) != 0;
    }
}
