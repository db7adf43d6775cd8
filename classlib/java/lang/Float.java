package java.lang;

/**
 * A float as an object. The machine reads and writes the value as the first
 * field. The bit conversions go through those of Double; every NaN has the
 * one bit pattern 0x7fc00000.
 */
public final class Float extends Number implements Comparable<Float> {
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
        return FloatingDecimal.parseFloat(text);
    }

    public static String toString(float value) {
        return FloatingDecimal.toJavaString(value);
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
        return floatToRawIntBits(value);
    }

    public static int floatToRawIntBits(float value) {
        if (value != value) {
            return 0x7fc00000;
        }
        long bits = Double.doubleToRawLongBits(value);
        int sign = (int) (bits >>> 32) & 0x80000000;
        int biased = (int) (bits >>> 52) & 0x7ff;
        long significand = bits & 0xfffffffffffffL | 1L << 52;
        if (biased == 0x7ff) {
            return sign | 0x7f800000;
        }
        if (biased == 0) {
            return sign;
        }
        int exponent = biased - 1023;
        if (exponent >= MIN_EXPONENT) {
            return sign | exponent + MAX_EXPONENT << 23 | (int) (significand >>> 29) & 0x7fffff;
        }
        // A float below MIN_NORMAL is a multiple of 2^-149.
        return sign | (int) (significand >>> (-97 - exponent));
    }

    public static float intBitsToFloat(int bits) {
        int biased = bits >>> 23 & 0xff;
        int significand = bits & 0x7fffff;
        float magnitude;
        if (biased == 0xff) {
            magnitude = significand == 0 ? POSITIVE_INFINITY : NaN;
        } else if (biased == 0) {
            magnitude = (float) Math.scalb((double) significand, -149);
        } else {
            magnitude = (float) Math.scalb((double) (significand | 1 << 23), biased - 150);
        }
        return bits < 0 ? -magnitude : magnitude;
    }
}
