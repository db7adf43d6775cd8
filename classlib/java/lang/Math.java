package java.lang;

import java.util.Random;

/**
 * Numeric functions. The transcendental functions, sqrt, floor and ceil are
 * natives of the machine, which follow the machine's rules where they
 * differ from the JDK: sin, cos and tan give 0 for a result below 1e-15 in
 * magnitude and tan gives an infinity above 1e15. rint, round, pow and
 * IEEEremainder follow the Java platform, written here over natives whose
 * own rules differ: rounding halves up (with NaN and values out of range
 * giving the lowest value of the type), C's pow and C's fmod. The rest is
 * Java here. log10, hypot, expm1, log1p and the hyperbolic functions keep
 * within Java's bounds of the exact value (1 ulp; 2.5 ulps for the
 * hyperbolic ones) and ascend with it; they may differ from the JDK's
 * results in the last bit.
 */
public final class Math {
    public static final double E = 2.7182818284590452354;
    public static final double PI = 3.14159265358979323846;

    private static final double DEGREES_TO_RADIANS = 0.017453292519943295;
    private static final double RADIANS_TO_DEGREES = 57.29577951308232;
    static final double SQRT_2 = 1.4142135623730951;
    /** ln 2 to 41 bits, so that k LN_2_HIGH is exact for every |k| below 2^12; LN_2_LOW is the rest. */
    static final double LN_2_HIGH = 0.6931471805598903;
    static final double LN_2_LOW = 5.497923018708371e-14;
    static final long SIGNIFICAND_BITS = 0x000fffffffffffffL;
    static final long ONE_BITS = 0x3ff0000000000000L;
    /** 2^(2^i) for i from 0 to 9. */
    static final double[] POWERS_OF_TWO = {
        0x1p1, 0x1p2, 0x1p4, 0x1p8, 0x1p16, 0x1p32, 0x1p64, 0x1p128, 0x1p256, 0x1p512,
    };
    /** Scaling by more than this turns every finite non-zero double into zero or infinity. */
    private static final int MAX_SCALE = 2099;

    private static Random generator;

    private Math() {
    }

    public static int abs(int a) {
        return a < 0 ? -a : a;
    }

    public static long abs(long a) {
        return a < 0 ? -a : a;
    }

    public static float abs(float a) {
        return a <= 0.0f ? 0.0f - a : a;
    }

    public static double abs(double a) {
        return a <= 0.0 ? 0.0 - a : a;
    }

    public static int max(int a, int b) {
        return a >= b ? a : b;
    }

    public static long max(long a, long b) {
        return a >= b ? a : b;
    }

    /** NaN when either is NaN; 0.0 is above -0.0. */
    public static float max(float a, float b) {
        return (float) max((double) a, (double) b);
    }

    public static double max(double a, double b) {
        if (a != a) {
            return a;
        }
        if (a == 0.0 && b == 0.0 && Double.isNegativeZero(a)) {
            return b;
        }
        return a >= b ? a : b;
    }

    public static int min(int a, int b) {
        return a <= b ? a : b;
    }

    public static long min(long a, long b) {
        return a <= b ? a : b;
    }

    /** NaN when either is NaN; -0.0 is below 0.0. */
    public static float min(float a, float b) {
        return (float) min((double) a, (double) b);
    }

    public static double min(double a, double b) {
        if (a != a) {
            return a;
        }
        if (a == 0.0 && b == 0.0 && Double.isNegativeZero(b)) {
            return b;
        }
        return a <= b ? a : b;
    }

    public static double signum(double d) {
        return d == 0.0 || d != d ? d : d > 0 ? 1.0 : -1.0;
    }

    public static float signum(float f) {
        return f == 0.0f || f != f ? f : f > 0 ? 1.0f : -1.0f;
    }

    /** The magnitude with the sign of sign; a NaN sign counts as positive. */
    public static double copySign(double magnitude, double sign) {
        double size = abs(magnitude);
        return sign < 0 || Double.isNegativeZero(sign) ? -size : size;
    }

    public static float copySign(float magnitude, float sign) {
        return (float) copySign((double) magnitude, (double) sign);
    }

    public static double toRadians(double degrees) {
        return degrees * DEGREES_TO_RADIANS;
    }

    public static double toDegrees(double radians) {
        return radians * RADIANS_TO_DEGREES;
    }

    /**
     * The whole number nearest to a, halves to the even one; NaN, the
     * infinities and signed zeros as they are. The native rounds halves up,
     * so a half whose ceiling is odd goes one down. The native's ceil(a) - a
     * is exact except for the largest double below 0.5, where it rounds to
     * 0.5 and the native answers 1: that is settled as a half too.
     */
    public static double rint(double a) {
        double rounded = halfUp_qqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqrrrrrrrrrrrrrrrr(a);
        return rounded - a == 0.5 && rounded % 2.0 != 0.0 ? rounded - 1.0 : rounded;
    }

    /**
     * The long nearest to a, halves toward positive infinity; NaN gives 0
     * and values beyond the range saturate, as the conversion of the
     * native's whole number does. Between -0.5 and 0.5 the answer is 0: the
     * native answers 1 for the largest double below 0.5 (see rint).
     */
    public static long round(double a) {
        if (a < 0.5 && a > -0.5) {
            return 0L;
        }
        return (long) halfUp_qqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqrrrrrrrrrrrrrrrr(a);
    }

    /**
     * The int nearest to a, halves toward positive infinity; NaN gives 0 and
     * values beyond the range saturate. A float widened to double has few
     * enough significant bits that the native's ceil(a) - a is always exact.
     */
    public static int round(float a) {
        return (int) halfUp_qqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqrrrrrrrrrrrrrrrr(a);
    }

    /**
     * a to the power b. C's pow answers 1 for 1 to the power NaN and for +1
     * or -1 to an infinite power, where Java's answer is NaN; otherwise
     * their special cases agree. b - b is 0 unless b is NaN or infinite.
     */
    public static double pow(double a, double b) {
        if (b - b != 0.0 && (b != b || a == 1.0 || a == -1.0)) {
            return Double.NaN;
        }
        return power_ppppppppppppppppppppppppppppppppppppqqqqqqqqqqqqqqqqqqqqqqqqq(a, b);
    }

    /**
     * x - n * y with n the whole number nearest to x / y, halves to the even
     * one; NaN when x is infinite or y is zero. fmod by 2y (whose sign fmod
     * ignores) leaves r with |r| < 2|y| and the parity of n in it, without
     * rounding, and answers NaN for those cases; where 2y overflows, |x| is
     * below it and fmod by infinity leaves x as it is. One or two exact
     * subtractions of |y| then bring the magnitude of r into [-|y|/2,
     * |y|/2]; the comparisons double it rather than halve |y|, which would
     * round for the least subnormals, and a doubled one that overflows is
     * still above |y|. r has the sign of x, a zero too, and the remainder of -x is the
     * negated one. A NaN fails every comparison and comes out as it is.
     */
    public static double IEEEremainder(double x, double y) {
        double rest = fmod_YYYYYYZZ(x, y + y);
        double divisor = y < 0.0 ? -y : y;
        boolean negative = rest < 0.0;
        double size = negative ? -rest : rest;
        if (size + size > divisor) {
            size -= divisor;
            if (size + size >= divisor) {
                size -= divisor;
            }
        }
        return negative ? -size : size;
    }

    /** The angle of the point (x, y) from the x axis, in (-PI, PI]. */
    public static double atan2(double y, double x) {
        return atan(y, x);
    }

    /**
     * The logarithm to base 10, nearly always correctly rounded; n for the
     * double nearest to 10^n wherever that is a normal double.
     */
    public static double log10(double a) {
        if (!(a > 0.0 && a < Double.POSITIVE_INFINITY)) {
            return a == 0.0 ? Double.NEGATIVE_INFINITY : a > 0.0 ? a : Double.NaN;
        }
        return DoubleDouble.log10(a);
    }

    /**
     * sqrt(x^2 + y^2), nearly always correctly rounded: the sum of the
     * squares is exact as a pair, and one Newton step from the rounded root
     * adds the rest. Where the larger exceeds the smaller by 2^54 the root
     * rounds to the larger; otherwise both are scaled by 2^600 or 2^-600
     * where their squares or the products' errors would overflow or underflow.
     */
    public static double hypot(double x, double y) {
        x = abs(x);
        y = abs(y);
        if (x == Double.POSITIVE_INFINITY || y == Double.POSITIVE_INFINITY) {
            return Double.POSITIVE_INFINITY;
        }
        if (x != x || y != y) {
            return Double.NaN;
        }
        double large = max(x, y);
        double small = min(x, y);
        if (small <= large * 0x1p-54) {
            return large;
        }
        int exponent = getExponent(large);
        double scale = exponent > 450 ? 0x1p-600 : exponent < -450 ? 0x1p600 : 1.0;
        large *= scale;
        small *= scale;
        double largeSquare = large * large;
        double smallSquare = small * small;
        double sum = largeSquare + smallSquare;
        double low = ((largeSquare - sum) + smallSquare) + (DoubleDouble.productError(large, large, largeSquare)
                + DoubleDouble.productError(small, small, smallSquare));
        double root = sqrt(sum);
        double rootSquare = root * root;
        // sum - rootSquare is exact: the two are within a few ulps of each other.
        double rest = ((sum - rootSquare) - DoubleDouble.productError(root, root, rootSquare)) + low;
        return (root + rest / (root + root)) / scale;
    }

    public static int floorDiv(int x, int y) {
        int quotient = x / y;
        return (x % y != 0 && (x ^ y) < 0) ? quotient - 1 : quotient;
    }

    public static long floorDiv(long x, long y) {
        long quotient = x / y;
        return (x % y != 0 && (x ^ y) < 0) ? quotient - 1 : quotient;
    }

    public static int floorMod(int x, int y) {
        return x - floorDiv(x, y) * y;
    }

    public static long floorMod(long x, long y) {
        return x - floorDiv(x, y) * y;
    }

    public static int addExact(int x, int y) {
        int sum = x + y;
        if (((x ^ sum) & (y ^ sum)) < 0) {
            throw new ArithmeticException("integer overflow");
        }
        return sum;
    }

    public static long addExact(long x, long y) {
        long sum = x + y;
        if (((x ^ sum) & (y ^ sum)) < 0) {
            throw new ArithmeticException("long overflow");
        }
        return sum;
    }

    public static int subtractExact(int x, int y) {
        int difference = x - y;
        if (((x ^ y) & (x ^ difference)) < 0) {
            throw new ArithmeticException("integer overflow");
        }
        return difference;
    }

    public static long subtractExact(long x, long y) {
        long difference = x - y;
        if (((x ^ y) & (x ^ difference)) < 0) {
            throw new ArithmeticException("long overflow");
        }
        return difference;
    }

    public static int multiplyExact(int x, int y) {
        long product = (long) x * y;
        if ((int) product != product) {
            throw new ArithmeticException("integer overflow");
        }
        return (int) product;
    }

    public static long multiplyExact(long x, long y) {
        long product = x * y;
        boolean overflow = x != 0 && (product / x != y || x == -1 && y == Long.MIN_VALUE);
        if (overflow) {
            throw new ArithmeticException("long overflow");
        }
        return product;
    }

    public static int incrementExact(int a) {
        return addExact(a, 1);
    }

    public static long incrementExact(long a) {
        return addExact(a, 1L);
    }

    public static int decrementExact(int a) {
        return subtractExact(a, 1);
    }

    public static long decrementExact(long a) {
        return subtractExact(a, 1L);
    }

    public static int negateExact(int a) {
        return subtractExact(0, a);
    }

    public static long negateExact(long a) {
        return subtractExact(0L, a);
    }

    public static int toIntExact(long value) {
        if ((int) value != value) {
            throw new ArithmeticException("integer overflow");
        }
        return (int) value;
    }

    /** The real cube root: pow's root refined by one Newton step. */
    public static double cbrt(double a) {
        if (a == 0.0 || a != a || a == Double.POSITIVE_INFINITY || a == Double.NEGATIVE_INFINITY) {
            return a;
        }
        double root = pow(abs(a), 1.0 / 3.0);
        root -= (root - abs(a) / (root * root)) / 3.0;
        return a < 0 ? -root : root;
    }

    /**
     * e^x - 1, nearly always correctly rounded. Below 2^-54 in magnitude it
     * rounds to x; below -45 to -1; above 45 to e^x.
     */
    public static double expm1(double x) {
        if (!(abs(x) >= 0x1p-54)) {
            return x;
        }
        if (x < -45.0) {
            return -1.0;
        }
        if (x > 45.0) {
            return scaledExp(x, 0);
        }
        double[] pair = new double[2];
        DoubleDouble.expm1(x, pair);
        return pair[0];
    }

    /**
     * log(1 + x), within 1 ulp of the exact value and semi-monotonic for
     * every x above -1. With u = 1 + x rounded, log(1 + x) = k ln 2 +
     * log(1 + f) + c, where u = 2^k (1 + f) with 1 + f in [sqrt(2)/2,
     * sqrt(2)) and c = (1 + x - u) / u carries the rounding of u, so nothing
     * overflows; when 1 + x needs no scaling, x itself is f.
     */
    public static double log1p(double x) {
        if (!(x > -1.0 && x < Double.POSITIVE_INFINITY)) {
            return x == -1.0 ? Double.NEGATIVE_INFINITY : x < -1.0 ? Double.NaN : x;
        }
        if (abs(x) < 0x1p-54) {
            return x; // x - x^2 / 2 rounds to x; this keeps the sign of zero
        }
        double u = 1.0 + x;
        if (u >= SQRT_2 / 2 && u < SQRT_2) {
            return scaledLogOnePlus(x, 0, 0.0);
        }
        double back = u - 1.0;
        double error = (1.0 - (u - back)) + (x - back); // 1 + x - u exactly
        long bits = Double.doubleToRawLongBits(u);
        int k = getExponent(u);
        double m = Double.longBitsToDouble(bits & SIGNIFICAND_BITS | ONE_BITS); // u / 2^k, exact
        if (m >= SQRT_2) {
            m *= 0.5;
            k++;
        }
        return scaledLogOnePlus(m - 1.0, k, error / u);
    }

    /**
     * k ln 2 + log(1 + f) + c for f in [sqrt(2)/2 - 1, sqrt(2) - 1] and
     * |c| at most 2^-53. log(1 + f) = 2 atanh(s) = 2s + s R with
     * s = f / (2 + f), |s| < 0.172, and R = 2s^2/3 + 2s^4/5 + ..., whose
     * terms after the tenth stay below 0.01 ulp. As 2s = f - sf and
     * sf = f^2/2 - s f^2/2, log(1 + f) is f - (f^2/2 - s (f^2/2 + R)): the
     * exact f meets only terms far smaller than it, and k ln 2 is split so
     * that k LN_2_HIGH is exact.
     */
    private static double scaledLogOnePlus(double f, int k, double c) {
        double s = f / (2.0 + f);
        double z = s * s;
        double series = 0.0;
        for (int i = 10; i > 0; i--) {
            series = (series + 2.0 / (2 * i + 1)) * z;
        }
        double halfSquare = 0.5 * f * f;
        return k * LN_2_HIGH + (f - (halfSquare - (s * (halfSquare + series) + (k * LN_2_LOW + c))));
    }

    /**
     * The hyperbolic functions, nearly always correctly rounded: from the
     * pair E = e^|x| - 1, sinh |x| = (E + E / (1 + E)) / 2, cosh x =
     * ((1 + E) + 1 / (1 + E)) / 2 and tanh |x| = E' / (E' + 2) with E' =
     * e^(2|x|) - 1, each a pair until the last rounding. Below 2^-28 in
     * magnitude sinh and tanh round to x, below 2^-27 cosh rounds to 1;
     * above 22 e^-|x| no longer shows: sinh and cosh are e^|x| / 2 and tanh
     * is 1.
     */
    public static double sinh(double x) {
        double size = abs(x);
        if (!(size >= 0x1p-28)) {
            return x;
        }
        double result;
        if (size > 22.0) {
            result = scaledExp(size, 1);
        } else {
            double[] pair = new double[2];
            DoubleDouble.expm1(size, pair);
            double below = pair[0];
            double belowLow = pair[1];
            double grown = 1.0 + below;
            DoubleDouble.quotient(below, belowLow, grown, DoubleDouble.sumError(1.0, below, grown) + belowLow, pair);
            result = 0.5 * sumOfPairs(below, belowLow, pair);
        }
        return x < 0 ? -result : result;
    }

    public static double cosh(double x) {
        double size = abs(x);
        if (!(size >= 0x1p-27)) {
            return size != size ? size : 1.0;
        }
        if (size > 22.0) {
            return scaledExp(size, 1);
        }
        double[] pair = new double[2];
        DoubleDouble.expm1(size, pair);
        double grown = 1.0 + pair[0];
        double grownLow = DoubleDouble.sumError(1.0, pair[0], grown) + pair[1];
        DoubleDouble.quotient(1.0, 0.0, grown, grownLow, pair);
        return 0.5 * sumOfPairs(grown, grownLow, pair);
    }

    public static double tanh(double x) {
        double size = abs(x);
        if (!(size >= 0x1p-28)) {
            return x;
        }
        double result = 1.0;
        if (size <= 22.0) {
            double[] pair = new double[2];
            DoubleDouble.expm1(2.0 * size, pair);
            double below = pair[0];
            double divisor = below + 2.0;
            DoubleDouble.quotient(below, pair[1], divisor, DoubleDouble.sumError(below, 2.0, divisor) + pair[1], pair);
            result = pair[0];
        }
        return x < 0 ? -result : result;
    }

    /** high + low plus the pair, rounded once; high and the pair's head are positive, so nothing cancels. */
    private static double sumOfPairs(double high, double low, double[] pair) {
        double sum = high + pair[0];
        return sum + (DoubleDouble.sumError(high, pair[0], sum) + (low + pair[1]));
    }

    /**
     * e^x / 2^shift for x from 22 up, rounded once, infinite only where the
     * result overflows: 2^k (1 + (e^r - 1)) rounded, then scaled in two
     * exact steps as 2^k may itself overflow.
     */
    private static double scaledExp(double x, int shift) {
        if (x > 711.0) {
            return Double.POSITIVE_INFINITY;
        }
        double[] pair = new double[2];
        int k = DoubleDouble.reducedExpm1(x, pair);
        double grown = 1.0 + pair[0];
        double significand = grown + (DoubleDouble.sumError(1.0, pair[0], grown) + pair[1]);
        return significand * DoubleDouble.twoTo(k - shift - 3) * 8.0;
    }

    /** The distance from |d| to the next double away from zero (for MAX_VALUE, to the one below). */
    public static double ulp(double d) {
        double size = abs(d);
        if (size == Double.MAX_VALUE) {
            return size - nextDown(size);
        }
        return size == Double.POSITIVE_INFINITY ? size : nextUp(size) - size;
    }

    public static float ulp(float f) {
        float size = abs(f);
        if (size == Float.MAX_VALUE) {
            return size - nextDown(size);
        }
        return size == Float.POSITIVE_INFINITY ? size : nextUp(size) - size;
    }

    /** The next double toward positive infinity; the successor of either zero is MIN_VALUE. */
    public static double nextUp(double d) {
        if (d != d || d == Double.POSITIVE_INFINITY) {
            return d;
        }
        d += 0.0;
        return Double.longBitsToDouble(Double.doubleToRawLongBits(d) + (d >= 0.0 ? 1 : -1));
    }

    public static float nextUp(float f) {
        if (f != f || f == Float.POSITIVE_INFINITY) {
            return f;
        }
        f += 0.0f;
        return Float.intBitsToFloat(Float.floatToRawIntBits(f) + (f >= 0.0f ? 1 : -1));
    }

    public static double nextDown(double d) {
        return -nextUp(-d);
    }

    public static float nextDown(float f) {
        return -nextUp(-f);
    }

    /** The next double from start toward direction; direction itself when they are equal. */
    public static double nextAfter(double start, double direction) {
        if (start < direction) {
            return nextUp(start);
        }
        if (start > direction) {
            return nextDown(start);
        }
        return start == direction ? direction : start + direction;
    }

    public static float nextAfter(float start, double direction) {
        if (start < direction) {
            return nextUp(start);
        }
        if (start > direction) {
            return nextDown(start);
        }
        return start == direction ? (float) direction : start + (float) direction;
    }

    /** The unbiased exponent: MAX_EXPONENT + 1 for NaN and infinities, MIN_EXPONENT - 1 below MIN_NORMAL. */
    public static int getExponent(double d) {
        return (int) (Double.doubleToRawLongBits(d) >>> 52 & 0x7ff) - Double.MAX_EXPONENT;
    }

    public static int getExponent(float f) {
        return (Float.floatToRawIntBits(f) >>> 23 & 0xff) - Float.MAX_EXPONENT;
    }

    /**
     * d * 2^scaleFactor, rounded once: the remainder step comes first, so
     * only the last of the steps of 2^512 can leave the normal range.
     */
    public static double scalb(double d, int scaleFactor) {
        scaleFactor = max(min(scaleFactor, MAX_SCALE), -MAX_SCALE);
        int rest = scaleFactor % 512;
        d *= powerOfTwo(rest);
        double step = scaleFactor < 0 ? 0x1p-512 : 0x1p512;
        for (int n = (scaleFactor - rest) / 512; n != 0; n += n < 0 ? 1 : -1) {
            d *= step;
        }
        return d;
    }

    public static float scalb(float f, int scaleFactor) {
        return (float) scalb((double) f, max(min(scaleFactor, 400), -400));
    }

    /** A uniform value in [0, 1) from one generator that the first call makes. */
    public static double random() {
        Random random = generator;
        if (random == null) {
            random = new Random();
            generator = random;
        }
        return random.nextDouble();
    }

    /** 2^n for |n| below 512, as a product of exact powers. */
    private static double powerOfTwo(int n) {
        int size = abs(n);
        double power = 1.0;
        for (int i = 0; size != 0; i++, size >>>= 1) {
            if ((size & 1) != 0) {
                power = n < 0 ? power / POWERS_OF_TWO[i] : power * POWERS_OF_TWO[i];
            }
        }
        return power;
    }

}
