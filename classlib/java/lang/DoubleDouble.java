package java.lang;

/**
 * Values carried as unevaluated sums hi + lo of two doubles, with |lo| at
 * most half an ulp of hi, and e^x - 1 and log(x) in that form to a relative
 * error near 2^-57. Math rounds such a sum once, so its results come within
 * a small fraction of an ulp of the correctly rounded ones and ascend
 * wherever the exact function ascends by more than that fraction between
 * neighbouring arguments. A pair is a double[2], hi first.
 */
final class DoubleDouble {
    private static final double INV_LN_2 = 1.4426950408889634;
    /** 1 / ln 10 as INV_LN_10_HIGH + INV_LN_10_LOW. */
    private static final double INV_LN_10_HIGH = 0.4342944819032518;
    private static final double INV_LN_10_LOW = 1.098319650216765e-17;
    /** 2^27 + 1: the product with it splits a double into two halves of at most 26 bits. */
    private static final double SPLITTER = 134217729.0;
    /**
     * 1/n! for n from 3 to 15: e^r - 1 = r + r^2/2 + r^3 (1/3! + r/4! + ...).
     * For |r| up to ln 2 / 2 the terms after the last stay below 2^-62 of the sum.
     */
    private static final double[] EXP_TAIL = {
        0.16666666666666666, 0.041666666666666664, 0.008333333333333333, 0.001388888888888889,
        0.0001984126984126984, 2.48015873015873e-05, 2.7557319223985893e-06, 2.755731922398589e-07,
        2.505210838544172e-08, 2.08767569878681e-09, 1.6059043836821613e-10, 1.1470745597729725e-11,
        7.647163731819816e-13,
    };
    /**
     * 2/(2n+1) for n from 1 to 12: log((1+s)/(1-s)) = 2s + s (2/3 z + 2/5 z^2 + ...)
     * with z = s^2. For |s| up to 0.172 the terms after the last stay below 2^-64 of 2s.
     */
    private static final double[] LOG_TAIL = {
        0.6666666666666666, 0.4, 0.2857142857142857, 0.2222222222222222, 0.18181818181818182,
        0.15384615384615385, 0.13333333333333333, 0.11764705882352941, 0.10526315789473684,
        0.09523809523809523, 0.08695652173913043, 0.08,
    };

    private DoubleDouble() {
    }

    /** 2^n for n from -1022 to 1023. */
    static double twoTo(int n) {
        return Double.longBitsToDouble((long) (n + Double.MAX_EXPONENT) << 52);
    }

    /** a + b - sum exactly, where sum is a + b rounded (Knuth's two-sum). */
    static double sumError(double a, double b, double sum) {
        double bPart = sum - a;
        return (a - (sum - bPart)) + (b - bPart);
    }

    /** a b - product exactly, where product is a b rounded and a, b are below 2^995 (Dekker's product). */
    static double productError(double a, double b, double product) {
        double aHigh = highHalf(a);
        double aLow = a - aHigh;
        double bHigh = highHalf(b);
        double bLow = b - bHigh;
        return ((aHigh * bHigh - product) + aHigh * bLow + aLow * bHigh) + aLow * bLow;
    }

    /** The upper 26 bits of a, which a - highHalf(a) leaves exact. */
    private static double highHalf(double a) {
        double scaled = SPLITTER * a;
        return scaled - (scaled - a);
    }

    /** Stores high + low as a pair; |low| must be below |high| or high zero. */
    static void normalize(double high, double low, double[] pair) {
        double sum = high + low;
        pair[0] = sum;
        pair[1] = low - (sum - high);
    }

    /** (aHigh + aLow) / (bHigh + bLow) as a pair; bHigh is not zero. */
    static void quotient(double aHigh, double aLow, double bHigh, double bLow, double[] pair) {
        double q = aHigh / bHigh;
        double product = q * bHigh;
        // aHigh - product is exact: the two are within a few ulps of each other.
        double rest = (((aHigh - product) - productError(q, bHigh, product)) + aLow - q * bLow) / bHigh;
        normalize(q, rest, pair);
    }

    /**
     * Splits x into k ln 2 + r with |r| at most ln 2 / 2 (a little more where
     * k ln 2 rounds), stores e^r - 1 as a pair and answers k. |x| must be below
     * 2800, so that k ln 2 splits exactly (see Math.LN_2_HIGH).
     */
    static int reducedExpm1(double x, double[] pair) {
        int k = (int) (x * INV_LN_2 + (x < 0 ? -0.5 : 0.5));
        double rest = x - k * Math.LN_2_HIGH;
        double correction = -k * Math.LN_2_LOW;
        double r = rest + correction;
        double rLow = sumError(rest, correction, r);
        // e^r - 1 = r + r^2/2 + r^3 P(r); rLow shifts it by rLow e^r.
        double square = r * r;
        double half = 0.5 * square;
        double head = r + half;
        double headError = (r - head) + half; // exact: |half| is below |r|
        double tail = 0.0;
        for (int i = EXP_TAIL.length - 1; i >= 0; i--) {
            tail = tail * r + EXP_TAIL[i];
        }
        tail *= r * square;
        double low = headError + (0.5 * productError(r, r, square) + (tail + rLow * (1.0 + head)));
        normalize(head, low, pair);
        return k;
    }

    /** e^x - 1 as a pair, for |x| at most 45 (2^k stays a normal double and -1 is not lost). */
    static void expm1(double x, double[] pair) {
        int k = reducedExpm1(x, pair);
        if (k == 0) {
            return;
        }
        // 2^k - 1 + 2^k (e^r - 1), with both scaled parts exact.
        double scale = twoTo(k);
        double below = scale - 1.0;
        double belowError = sumError(scale, -1.0, below);
        double part = scale * pair[0];
        double sum = below + part;
        normalize(sum, sumError(below, part, sum) + (belowError + scale * pair[1]), pair);
    }

    /**
     * log(x) as a pair, for x positive and finite. With x = 2^k m, m in
     * [sqrt(2)/2, sqrt(2)), f = m - 1 (exact) and s = f / (2 + f), log(x) =
     * k ln 2 + log((1+s)/(1-s)); s is carried as a pair, so only the series
     * after 2s, below 1% of it, meets rounding.
     */
    static void log(double x, double[] pair) {
        int k = 0;
        if (x < Double.MIN_NORMAL) {
            x *= 0x1p54;
            k = -54;
        }
        long bits = Double.doubleToRawLongBits(x);
        k += (int) (bits >>> 52) - Double.MAX_EXPONENT;
        double m = Double.longBitsToDouble(bits & Math.SIGNIFICAND_BITS | Math.ONE_BITS);
        if (m >= Math.SQRT_2) {
            m *= 0.5;
            k++;
        }
        double f = m - 1.0;
        double divisor = 2.0 + f;
        double divisorLow = f - (divisor - 2.0);
        double s = f / divisor;
        double product = s * divisor;
        // f - product is exact: the two are within a few ulps of each other.
        double sLow = (((f - product) - productError(s, divisor, product)) - s * divisorLow) / divisor;
        double z = s * s;
        double series = 0.0;
        for (int i = LOG_TAIL.length - 1; i >= 0; i--) {
            series = (series + LOG_TAIL[i]) * z;
        }
        double whole = k * Math.LN_2_HIGH;
        double sum = whole + 2.0 * s;
        double low = sumError(whole, 2.0 * s, sum) + (k * Math.LN_2_LOW + (2.0 * sLow + s * series));
        normalize(sum, low, pair);
    }

    /** log10(x) rounded once from the pair of log(x) times the pair of 1 / ln 10; x positive and finite. */
    static double log10(double x) {
        double[] pair = new double[2];
        log(x, pair);
        double product = pair[0] * INV_LN_10_HIGH;
        double low = productError(pair[0], INV_LN_10_HIGH, product)
                + (pair[0] * INV_LN_10_LOW + pair[1] * INV_LN_10_HIGH);
        return product + low;
    }
}
