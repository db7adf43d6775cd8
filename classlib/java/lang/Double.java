package java.lang;

/**
 * A double as an object. The machine reads and writes the value as the
 * first field. The bit conversions work by exact scaling with powers of two
 * (the sign of a zero aside), so every NaN has the one bit pattern
 * 0x7ff8000000000000.
 */
public final class Double extends Number implements Comparable<Double> {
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

    private static final long SIGNIFICAND_BITS = 0xfffffffffffffL;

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

    public static double parseDouble(String text) throws NumberFormatException {
        return FloatingDecimal.parseDouble(text);
    }

    public static String toString(double value) {
        return FloatingDecimal.toJavaString(value);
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
        return doubleToRawLongBits(value);
    }

    public static long doubleToRawLongBits(double value) {
        if (value != value) {
            return 0x7ff8000000000000L;
        }
        long sign = value < 0 || isNegativeZero(value) ? Long.MIN_VALUE : 0;
        double magnitude = value < 0 ? -value : value;
        if (magnitude == 0) {
            return sign;
        }
        if (magnitude == POSITIVE_INFINITY) {
            return sign | 0x7ff0000000000000L;
        }
        int exponent = floorLog2(magnitude);
        if (exponent < MIN_EXPONENT) {
            return sign | (long) Math.scalb(magnitude, 1074);
        }
        return sign | (long) (exponent + MAX_EXPONENT) << 52
                | (long) Math.scalb(magnitude, 52 - exponent) & SIGNIFICAND_BITS;
    }

    public static double longBitsToDouble(long bits) {
        int biased = (int) (bits >>> 52) & 0x7ff;
        long significand = bits & SIGNIFICAND_BITS;
        double magnitude;
        if (biased == 0x7ff) {
            magnitude = significand == 0 ? POSITIVE_INFINITY : NaN;
        } else if (biased == 0) {
            magnitude = Math.scalb((double) significand, -1074);
        } else {
            magnitude = Math.scalb((double) (significand | 1L << 52), biased - 1075);
        }
        return bits < 0 ? -magnitude : magnitude;
    }

    /**
     * Whether the value is -0.0. Nothing but a division by zero, which this
     * machine refuses, and the bits tell the two zeros apart, so the bits of
     * a zero come from the machine's native.
     */
    static boolean isNegativeZero(double value) {
        return value == 0 && ixo.sys.Wrapper.toLongBits_ss(value, true) != 0;
    }

    /** floor(log2(magnitude)) of a finite positive double, by scaling it into [1, 2) with exact steps. */
    static int floorLog2(double magnitude) {
        int exponent = 0;
        while (magnitude < 0x1p-512) {
            magnitude *= 0x1p512;
            exponent -= 512;
        }
        for (int i = Math.POWERS_OF_TWO.length - 1; i >= 0; i--) {
            double power = Math.POWERS_OF_TWO[i];
            if (magnitude >= power) {
                magnitude /= power;
                exponent += 1 << i;
            } else if (magnitude * power < 2) {
                magnitude *= power;
                exponent -= 1 << i;
            }
        }
        return exponent;
    }
}
