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
    /** The most significant digits that always make an exact double, and the largest exact power of ten. */
    private static final int SHORT_DIGITS = 15;
    private static final int SHORT_POWER = 22;
    /** 2^27 + 1: a double times it splits into halves whose products are exact. */
    private static final double SPLITTER = 134217729.0;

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

    /**
     * The text as Double.parseDouble reads it, rounded once to the nearest
     * float, halves to even. The double nearest to the text, rounded to a
     * float, is that float, except where the double lies halfway between two
     * floats: the text itself may lie on either side of it.
     */
    public static float parseFloat(String text) throws NumberFormatException {
        double value = Double.parseDouble(text);
        float rounded = (float) value;
        // Where value lies halfway between two floats, rounded is one of them
        // and value + (value - rounded), then exact, the other. A few other
        // doubles pass this test as well, and those that round to an
        // infinity: nearestToHalfway settles them.
        double other = value + (value - rounded);
        if (rounded == value || (float) other != other) {
            return rounded;
        }
        return nearestToHalfway(text, value, rounded);
    }

    /**
     * The float nearest to the text, whose nearest double is value and
     * rounded that double as a float: when value lies halfway between two
     * floats, the one on the text's side of it, or rounded (the even one)
     * when the text is exactly halfway.
     */
    private static float nearestToHalfway(String text, double value, float rounded) {
        double magnitude = value < 0 ? -value : value;
        int bits = floatToRawIntBits(rounded) & 0x7fffffff;
        boolean roundedUp = intBitsToFloat(bits) > magnitude;
        float below = intBitsToFloat(roundedUp ? bits - 1 : bits);
        float above = intBitsToFloat(roundedUp ? bits : bits + 1);
        // Infinity stands for the next power of two past MAX_VALUE.
        double halfway = (below + (isInfinite(above) ? 0x1p128 : (double) above)) / 2;
        if (halfway != magnitude) {
            return rounded;
        }
        int side = compareDecimal(text.trim(), halfway);
        if (side == 0) {
            return rounded;
        }
        float nearest = side > 0 ? above : below;
        return value < 0 ? -nearest : nearest;
    }

    /**
     * The sign of |text| - x for a decimal text that Double.parseDouble
     * accepted (sign, digits with a point, exponent, type suffix) and a
     * double x > 0 near it, exactly. The text is read as 0.digits times
     * 10^exponent, the digits without leading and trailing zeros.
     */
    private static int compareDecimal(String text, double x) {
        char[] digits = new char[text.length()];
        int count = 0;
        long exponent = 0;
        boolean fraction = false;
        int i = 0;
        for (; i < text.length() && (text.charAt(i) | 0x20) != 'e'; i++) {
            char c = text.charAt(i);
            if (c == '.') {
                fraction = true;
            } else if (c >= '0' && c <= '9' && (c != '0' || count > 0)) {
                digits[count++] = c;
                exponent += fraction ? 0 : 1;
            } else if (c == '0' && fraction) {
                exponent--;
            }
        }
        // The exponent, clamped: far beyond the range of floats either way.
        long power = 0;
        boolean negativePower = false;
        for (i++; i < text.length(); i++) {
            char c = text.charAt(i);
            negativePower |= c == '-';
            if (c >= '0' && c <= '9' && power < 1000000000) {
                power = power * 10 + c - '0';
            }
        }
        exponent += negativePower ? -power : power;
        while (count > 0 && digits[count - 1] == '0') {
            count--;
        }
        if (count == 0) {
            return -1;
        }
        // The text is D 10^e for the integer D of the digits.
        long e = exponent - count;
        if (count <= SHORT_DIGITS && e >= -SHORT_POWER && e <= SHORT_POWER) {
            return compareByProduct(digits, count, (int) e, x);
        }
        return compareByDigits(digits, count, exponent, x);
    }

    /**
     * compareDecimal for D of at most 15 digits and |e| <= 22, where D and
     * 10^|e| are exact doubles: from the exact product of two doubles.
     */
    private static int compareByProduct(char[] digits, int count, int e, double x) {
        long significand = 0;
        for (int i = 0; i < count; i++) {
            significand = significand * 10 + digits[i] - '0';
        }
        double scale = 1;
        for (int n = e < 0 ? -e : e; n > 0; n--) {
            scale *= 10;
        }
        // D 10^e - x, or for e < 0 its sign as that of D - x 10^-e.
        return e >= 0 ? compareProduct(significand, scale, x) : -compareProduct(x, scale, significand);
    }

    /**
     * The sign of a b - c, exactly, for doubles where a b lies within a
     * factor of two of c and far from overflow and underflow: then the
     * rounded product's difference from c is exact, and so is the product's
     * rounding error (Dekker's product of halves of 26 bits).
     */
    private static int compareProduct(double a, double b, double c) {
        double product = a * b;
        double aHigh = SPLITTER * a - (SPLITTER * a - a);
        double aLow = a - aHigh;
        double bHigh = SPLITTER * b - (SPLITTER * b - b);
        double bLow = b - bHigh;
        double error = aHigh * bHigh - product + aHigh * bLow + aLow * bHigh + aLow * bLow;
        double sum = product - c + error;
        return sum > 0 ? 1 : sum < 0 ? -1 : 0;
    }

    /**
     * compareDecimal for any digits: x written out exactly in decimal, and
     * the two compared by exponent and then digit by digit.
     */
    private static int compareByDigits(char[] digits, int count, long exponent, double x) {
        // x = mantissa 2^shift, or mantissa 5^-shift / 10^-shift for a negative shift.
        long bits = Double.doubleToRawLongBits(x);
        int shift = (int) (bits >>> 52) - 1075;
        java.math.BigInteger mantissa = java.math.BigInteger.valueOf(bits & 0xfffffffffffffL | 1L << 52);
        String xDigits = shift >= 0 ? mantissa.shiftLeft(shift).toString()
                : mantissa.multiply(java.math.BigInteger.valueOf(5).pow(-shift)).toString();
        long xExponent = xDigits.length() + (shift < 0 ? shift : 0);
        if (exponent != xExponent) {
            return exponent > xExponent ? 1 : -1;
        }
        for (int j = 0; j < count || j < xDigits.length(); j++) {
            char a = j < count ? digits[j] : '0';
            char b = j < xDigits.length() ? xDigits.charAt(j) : '0';
            if (a != b) {
                return a > b ? 1 : -1;
            }
        }
        return 0;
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
