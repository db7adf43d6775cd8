package java.lang;

/**
 * The double nearest to a power of ten, by exact arithmetic over
 * BigNatural: Math.log10 answers a whole number exactly for these doubles.
 * The text conversions of doubles and floats are the machine's number
 * natives (see Double).
 */
final class FloatingDecimal {
    private static final int DOUBLE_PRECISION = 53;
    private static final int DOUBLE_MIN_EXPONENT = -1074;
    private static final double[] POWERS_OF_TEN = {
        1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18,
        1e19, 1e20, 1e21, 1e22,
    };

    private FloatingDecimal() {
    }

    /** The double nearest to 10^n. */
    static double nearestPowerOfTen(int n) {
        if (n > 308) {
            return Double.POSITIVE_INFINITY;
        }
        if (n < -324) {
            return 0;
        }
        // Both factors are exact doubles, so one rounding gives the right answer.
        if (n >= -22 && n <= 22) {
            return n >= 0 ? POWERS_OF_TEN[n] : 1 / POWERS_OF_TEN[-n];
        }
        return exactPowerOfTen(n);
    }

    /** 10^power rounded to a double, through a quotient of a few more bits. */
    private static double exactPowerOfTen(int power) {
        BigNatural value = new BigNatural(1);
        long quotient;
        int binaryExponent;
        boolean sticky;
        if (power >= 0) {
            value.multiplyByPowerOfTen(power);
            binaryExponent = Math.max(value.bitLength() - (DOUBLE_PRECISION + 3), 0);
            quotient = value.bitsFrom(binaryExponent);
            sticky = value.anyBitBelow(binaryExponent);
        } else {
            BigNatural divisor = new BigNatural(1).multiplyByPowerOfTen(-power);
            int shift = DOUBLE_PRECISION + 4 - value.bitLength() + divisor.bitLength();
            if (shift > 0) {
                value.shiftLeft(shift);
            } else {
                divisor.shiftLeft(-shift);
            }
            quotient = value.divide(divisor);
            sticky = !value.isZero();
            binaryExponent = -shift;
        }
        return round(quotient, binaryExponent, sticky);
    }

    /**
     * quotient * 2^binaryExponent (plus something below its last bit when
     * sticky) rounded to a double's precision, or to the subnormal grid,
     * halves to even.
     */
    private static double round(long quotient, int binaryExponent, boolean sticky) {
        int top = binaryExponent + 63 - Long.numberOfLeadingZeros(quotient);
        int last = Math.max(top - (DOUBLE_PRECISION - 1), DOUBLE_MIN_EXPONENT);
        int drop = last - binaryExponent;
        if (drop <= 0) {
            return Math.scalb((double) quotient, binaryExponent);
        }
        if (drop > 62) {
            return 0;
        }
        boolean half = (quotient >>> (drop - 1) & 1) != 0;
        boolean rest = sticky || (quotient & (1L << (drop - 1)) - 1) != 0;
        quotient >>>= drop;
        if (half && (rest || (quotient & 1) != 0)) {
            quotient++;
        }
        return Math.scalb((double) quotient, last);
    }
}
