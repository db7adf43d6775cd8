package java.lang;

/**
 * A float as an object. The machine reads and writes the value as the first
 * field. The bit conversions are the machine's number natives: every NaN
 * has the one bit pattern 0x7fc00000 unless the raw bits are asked for. Text
 * is that of the value as a double (Double's, so 0.1f reads
 * "0.10000000149").
 */
public final class Float extends Number implements Comparable<Float> {
    /** The Class of the primitive type float. */
    public static final Class<Float> TYPE = (Class<Float>) Class.forPrimitive('F');

    public static final float POSITIVE_INFINITY = 1.0f / 0.0f;
    public static final float NEGATIVE_INFINITY = -1.0f / 0.0f;
    public static final float NaN = 0.0f / 0.0f;
    public static final float MAX_VALUE = 0x1.fffffeP+127f;
    public static final float MIN_NORMAL = 0x1.0p-126f;
    public static final float MIN_VALUE = 0x0.000002P-126f;
    public static final int MAX_EXPONENT = 127;
    public static final int MIN_EXPONENT = -126;
    public static final int SIZE = 32;
    public static final int BYTES = 4;

    private final float value;

    public Float(float value) {
        this.value = value;
    }

    public Float(double value) {
        this.value = (float) value;
    }

    public Float(String text) throws NumberFormatException {
        this.value = parseFloat(text);
    }

    public static Float valueOf(float value) {
        return new Float(value);
    }

    public static Float valueOf(String text) throws NumberFormatException {
        return new Float(parseFloat(text));
    }

    public static float parseFloat(String text) throws NumberFormatException {
        return (float) Double.parseDouble(text);
    }

    public static String toString(float value) {
        return Double.toString(value);
    }

    public String toString() {
        return toString(value);
    }

    public static boolean isNaN(float value) {
        return value != value;
    }

    public boolean isNaN() {
        return value != value;
    }

    public static boolean isInfinite(float value) {
        return value == POSITIVE_INFINITY || value == NEGATIVE_INFINITY;
    }

    public boolean isInfinite() {
        return isInfinite(value);
    }

    public static boolean isFinite(float value) {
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
        return value;
    }

    public double doubleValue() {
        return value;
    }

    public int hashCode() {
        return floatToIntBits(value);
    }

    public static int hashCode(float value) {
        return floatToIntBits(value);
    }

    /** Equal bit patterns: NaN equals NaN, 0.0f differs from -0.0f. */
    public boolean equals(Object other) {
        return other instanceof Float && floatToIntBits(((Float) other).value) == floatToIntBits(value);
    }

    public int compareTo(Float other) {
        return compare(value, other.value);
    }

    public static int compare(float x, float y) {
        return Double.compare(x, y);
    }

    public static float sum(float a, float b) {
        return a + b;
    }

    public static float max(float a, float b) {
        return Math.max(a, b);
    }

    public static float min(float a, float b) {
        return Math.min(a, b);
    }

    public static int floatToIntBits(float value) {
        return ixo.sys.Wrapper.toIntBits_ss(value, false);
    }

    public static int floatToRawIntBits(float value) {
        return ixo.sys.Wrapper.toIntBits_ss(value, true);
    }

    public static float intBitsToFloat(int bits) {
        return ixo.sys.Wrapper.bitsToFloat_ss(bits);
    }
}
