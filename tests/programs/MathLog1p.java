/**
 * Math.log1p against the JDK's StrictMath.log1p, whose values are written
 * into the table below as bits (argument, result): huge arguments, where
 * 1 + x stops being exact, where 1 + x crosses sqrt(2) 2^k, tiny arguments
 * and arguments near -1. A result passes within one unit in the last place
 * of the JDK's value: both are within 1 ulp of the exact value, and the
 * last bit may differ. Sweeps check that the results are finite and never
 * decrease, over consecutive arguments around the same points and over the
 * whole range above -1.
 */
public class MathLog1p {
    static final long[][] CASES = {
        // Huge arguments
        {0x7f5b577a25c44697L, 0x4085fb18b5e060e0L}, // 3e305
        {0x7f76c8e5ca239029L, 0x408604ba725ebfb4L}, // 1e306
        {0x7fe1ccf385ebc8a0L, 0x40862991d5d62a5eL}, // 1e308
        {0x7fe0000000000000L, 0x408628b76e3a7b61L}, // 2^1023
        {0x7fefffffffffffffL, 0x40862e42fefa39efL}, // MAX_VALUE
        {0x7feffffffffffffeL, 0x40862e42fefa39efL}, // MAX_VALUE - 1 ulp
        {0x7e37e43c8800759cL, 0x4085963447f87fb5L}, // 1e300
        {0x54b249ad2594c37dL, 0x406cc845b54b54f2L}, // 1e100
        {0x4415af1d78b58c40L, 0x4047069e2aa2aa5bL}, // 1e20
        // Near 2^53, where 1 + x stops being exact
        {0x432fffffffffffffL, 0x404205966f2b4f12L}, // 2^52 - 1 ulp
        {0x4330000000000000L, 0x404205966f2b4f12L}, // 2^52
        {0x4330000000000001L, 0x404205966f2b4f12L}, // 2^52 + 1 ulp
        {0x433ffffffffffffeL, 0x40425e4f7b2737faL}, // 2^53 - 2 ulp
        {0x433fffffffffffffL, 0x40425e4f7b2737faL}, // 2^53 - 1 ulp
        {0x4340000000000000L, 0x40425e4f7b2737faL}, // 2^53
        {0x4340000000000001L, 0x40425e4f7b2737faL}, // 2^53 + 1 ulp
        {0x4340000000000002L, 0x40425e4f7b2737faL}, // 2^53 + 2 ulp
        {0x434fffffffffffffL, 0x4042b708872320e2L}, // 2^54 - 1 ulp
        {0x4350000000000000L, 0x4042b708872320e2L}, // 2^54
        {0x4350000000000001L, 0x4042b708872320e2L}, // 2^54 + 1 ulp
        // Where 1 + x crosses sqrt(2) 2^k
        {0x3fda827999fcef32L, 0x3fd62e42fefa39efL}, // sqrt(2) - 1 - 2 ulp
        {0x3fda827999fcef33L, 0x3fd62e42fefa39f0L}, // sqrt(2) - 1 - 1 ulp
        {0x3fda827999fcef34L, 0x3fd62e42fefa39f0L}, // sqrt(2) - 1
        {0x3fda827999fcef35L, 0x3fd62e42fefa39f1L}, // sqrt(2) - 1 + 1 ulp
        {0x3fda827999fcef36L, 0x3fd62e42fefa39f2L}, // sqrt(2) - 1 + 2 ulp
        {0xbfd2bec333018868L, 0xbfd62e42fefa39f1L}, // sqrt(2)/2 - 1 - 2 ulp
        {0xbfd2bec333018867L, 0xbfd62e42fefa39efL}, // sqrt(2)/2 - 1 - 1 ulp
        {0xbfd2bec333018866L, 0xbfd62e42fefa39eeL}, // sqrt(2)/2 - 1
        {0xbfd2bec333018865L, 0xbfd62e42fefa39edL}, // sqrt(2)/2 - 1 + 1 ulp
        {0xbfd2bec333018864L, 0xbfd62e42fefa39ebL}, // sqrt(2)/2 - 1 + 2 ulp
        {0x3ffd413cccfe7799L, 0x3ff0a2b23f3bab73L}, // sqrt(2) 2^1 - 1 - 1 ulp
        {0x3ffd413cccfe779aL, 0x3ff0a2b23f3bab74L}, // sqrt(2) 2^1 - 1
        {0x3ffd413cccfe779bL, 0x3ff0a2b23f3bab74L}, // sqrt(2) 2^1 - 1 + 1 ulp
        {0x4012a09e667f3bccL, 0x3ffbb9d3beb8c86aL}, // sqrt(2) 2^2 - 1 - 1 ulp
        {0x4012a09e667f3bcdL, 0x3ffbb9d3beb8c86bL}, // sqrt(2) 2^2 - 1
        {0x4012a09e667f3bceL, 0x3ffbb9d3beb8c86cL}, // sqrt(2) 2^2 - 1 + 1 ulp
        {0x40969c9e667f3bccL, 0x401d1cb7eea86c0aL}, // sqrt(2) 2^10 - 1 - 1 ulp
        {0x40969c9e667f3bcdL, 0x401d1cb7eea86c0aL}, // sqrt(2) 2^10 - 1
        {0x40969c9e667f3bceL, 0x401d1cb7eea86c0aL}, // sqrt(2) 2^10 - 1 + 1 ulp
        {0x4336a09e667f3bcbL, 0x404231f2f5294386L}, // sqrt(2) 2^52 - 1 - 1 ulp
        {0x4336a09e667f3bccL, 0x404231f2f5294386L}, // sqrt(2) 2^52 - 1
        {0x4336a09e667f3bcdL, 0x404231f2f5294386L}, // sqrt(2) 2^52 - 1 + 1 ulp
        {0x4346a09e667f3bcbL, 0x40428aac01252c6eL}, // sqrt(2) 2^53 - 1 - 1 ulp
        {0x4346a09e667f3bccL, 0x40428aac01252c6eL}, // sqrt(2) 2^53 - 1
        {0x4346a09e667f3bcdL, 0x40428aac01252c6eL}, // sqrt(2) 2^53 - 1 + 1 ulp
        {0x4636a09e667f3bccL, 0x40516a529a32777dL}, // sqrt(2) 2^100 - 1 - 1 ulp
        {0x4636a09e667f3bcdL, 0x40516a529a32777dL}, // sqrt(2) 2^100 - 1
        {0x4636a09e667f3bceL, 0x40516a529a32777dL}, // sqrt(2) 2^100 - 1 + 1 ulp
        {0xbfd2bec333018867L, 0xbfd62e42fefa39efL}, // sqrt(2) 2^-1 - 1 - 1 ulp
        {0xbfd2bec333018866L, 0xbfd62e42fefa39eeL}, // sqrt(2) 2^-1 - 1
        {0xbfd2bec333018865L, 0xbfd62e42fefa39edL}, // sqrt(2) 2^-1 - 1 + 1 ulp
        {0xbfe4afb0ccc0621bL, 0xbff0a2b23f3bab75L}, // sqrt(2) 2^-2 - 1 - 1 ulp
        {0xbfe4afb0ccc0621aL, 0xbff0a2b23f3bab74L}, // sqrt(2) 2^-2 - 1
        {0xbfe4afb0ccc06219L, 0xbff0a2b23f3bab72L}, // sqrt(2) 2^-2 - 1 + 1 ulp
        {0xbfeff4afb0ccc063L, 0xc01a56ef8ec9251eL}, // sqrt(2) 2^-10 - 1 - 1 ulp
        {0xbfeff4afb0ccc062L, 0xc01a56ef8ec924c3L}, // sqrt(2) 2^-10 - 1
        {0xbfeff4afb0ccc061L, 0xc01a56ef8ec92468L}, // sqrt(2) 2^-10 - 1 + 1 ulp
        {0xbfefffffff4afb0eL, 0xc03472a5c4c238a7L}, // sqrt(2) 2^-30 - 1 - 1 ulp
        {0xbfefffffff4afb0dL, 0xc03472a5c3582ec0L}, // sqrt(2) 2^-30 - 1
        {0xbfefffffff4afb0cL, 0xc03472a5c1ee24daL}, // sqrt(2) 2^-30 - 1 + 1 ulp
        // Tiny arguments
        {0x3c8fffffffffffffL, 0x3c8fffffffffffffL}, // 2^-54 - 1 ulp
        {0x3c90000000000000L, 0x3c90000000000000L}, // 2^-54
        {0x3c90000000000001L, 0x3c90000000000001L}, // 2^-54 + 1 ulp
        {0xbc90000000000001L, 0xbc90000000000001L}, // -2^-54 - 1 ulp
        {0xbc90000000000000L, 0xbc90000000000000L}, // -2^-54
        {0xbc8fffffffffffffL, 0xbc8fffffffffffffL}, // -2^-54 + 1 ulp
        {0x0000000000000001L, 0x0000000000000001L}, // MIN_VALUE
        {0x8000000000000001L, 0x8000000000000001L}, // -MIN_VALUE
        {0x0010000000000000L, 0x0010000000000000L}, // MIN_NORMAL
        {0x01a56e1fc2f8f359L, 0x01a56e1fc2f8f359L}, // 1e-300
        {0x3bc79ca10c924223L, 0x3bc79ca10c924223L}, // 1e-20
        {0xbbc79ca10c924223L, 0xbbc79ca10c924223L}, // -1e-20
        {0x3e10000000000000L, 0x3e0fffffffc00000L}, // 2^-30
        {0x3ddb7cdfd9d7bdbbL, 0x3ddb7cdfd9d1d693L}, // 1e-10
        {0xbddb7cdfd9d7bdbbL, 0xbddb7cdfd9dda4e3L}, // -1e-10
        {0x3ee4f8b588e368f1L, 0x3ee4f8aea9ae7317L}, // 1e-5
        {0xbee4f8b588e368f1L, 0xbee4f8bc681e6006L}, // -1e-5
        // Near -1
        {0xbfefffffffffffffL, 0xc0425e4f7b2737faL}, // -1 + 2^-53
        {0xbfeffffffffffffeL, 0xc04205966f2b4f12L}, // -1 + 2^-52
        {0xbfeffffffff24190L, 0xc037069e293f4c5cL}, // -1 + 1e-10
        {0xbfeffffffff24190L, 0xc037069e293f4c5cL}, // -0.9999999999
        {0xbfefae147ae147aeL, 0xc0126bb1bbb55514L}, // -0.99
        {0xbfe8000000000000L, 0xbff62e42fefa39efL}, // -0.75
        {0xbfe0000000000001L, 0xbfe62e42fefa39f1L}, // -0.5 - 1 ulp
        {0xbfe0000000000000L, 0xbfe62e42fefa39efL}, // -0.5
        {0xbfdfffffffffffffL, 0xbfe62e42fefa39eeL}, // -0.5 + 1 ulp
        // Ordinary arguments
        {0x3fb999999999999aL, 0x3fb8663f793c46c7L}, // 0.1
        {0x3fd3333333333333L, 0x3fd0ca937be1b9dcL}, // 0.3
        {0x3fe0000000000000L, 0x3fd9f323ecbf984cL}, // 0.5
        {0x3ff0000000000000L, 0x3fe62e42fefa39efL}, // 1.0
        {0x4000000000000000L, 0x3ff193ea7aad030aL}, // 2.0
        {0x4008000000000000L, 0x3ff62e42fefa39efL}, // 3.0
        {0x3ffb7e151628aed2L, 0x3ff0000000000000L}, // 1.718281828459045
        {0x4024000000000000L, 0x40032ee3b77f374cL}, // 10.0
        {0x4059000000000000L, 0x401275e2271bba31L}, // 100.0
        {0x4202a05f20000000L, 0x4037069e2aa3184eL}, // 1.0E10
        {0xbfb999999999999aL, 0xbfbaf8e8210a415eL}, // -0.1
        {0xbfd3333333333333L, 0xbfd6d3c324e13f4eL}, // -0.3
    };

    public static void main(String[] args) {
        table();
        double root = Math.sqrt(2.0);
        double[] points = {0x1p-54, -0x1p-54, root - 1, root / 2 - 1, 0x1p53, -0.5, Math.scalb(root, 1) - 1,
            Math.scalb(root, 52) - 1, Math.scalb(root, 1022) - 1, Math.scalb(root, -2) - 1, Math.scalb(root, -30) - 1,
            Math.nextUp(-1.0), Double.MAX_VALUE};
        for (double point : points) {
            sweep(point);
        }
        wholeRange();
    }

    static String hex(long bits) {
        return Long.toHexString(bits);
    }

    static void table() {
        int within = 0;
        for (long[] c : CASES) {
            long result = Double.doubleToRawLongBits(Math.log1p(Double.longBitsToDouble(c[0])));
            if (Math.abs(result - c[1]) <= 1) {
                within++;
            } else {
                System.out.println("log1p(" + hex(c[0]) + ") = " + hex(result) + ", expected " + hex(c[1]));
            }
        }
        System.out.println(within + " of " + CASES.length + " within 1 ulp");
    }

    /** 1000 consecutive arguments on either side of the point, as far as they stay within (-1, MAX_VALUE]. */
    static void sweep(double point) {
        double x = point;
        for (int i = 0; i < 1000 && x > Math.nextUp(-1.0); i++) {
            x = Math.nextDown(x);
        }
        double end = point;
        for (int i = 0; i < 1000 && end < Double.MAX_VALUE; i++) {
            end = Math.nextUp(end);
        }
        String fault = ascending(x, end, 0);
        System.out.println("around " + hex(Double.doubleToRawLongBits(point)) + ": " + fault);
    }

    /** Arguments from just above -1 to MAX_VALUE, 2^-5 of a binade apart. */
    static void wholeRange() {
        String fault = ascending(Math.nextUp(-1.0), -0.0, 1L << 47);
        System.out.println("below 0: " + fault);
        System.out.println("above 0: " + ascending(Double.MIN_VALUE, Double.MAX_VALUE, 1L << 47));
    }

    /**
     * Steps from the first argument to the last, by one ulp or by the given
     * number of ulps; "finite and ascending", or the first step at which
     * the result is not finite or goes down.
     */
    static String ascending(double first, double last, long stride) {
        double x = first;
        double previous = Double.NEGATIVE_INFINITY;
        while (true) {
            double result = Math.log1p(x);
            if (result != result || Math.abs(result) == Double.POSITIVE_INFINITY || result < previous) {
                return "log1p(" + hex(Double.doubleToRawLongBits(x)) + ") = " + hex(Double.doubleToRawLongBits(result));
            }
            previous = result;
            if (x == last) {
                return "finite and ascending";
            }
            x = next(x, last, stride);
        }
    }

    /** The argument after x toward last: one ulp when stride is 0, else stride ulps but not past last. */
    static double next(double x, double last, long stride) {
        if (stride == 0) {
            return Math.nextUp(x);
        }
        long magnitude = Double.doubleToRawLongBits(Math.abs(x)) + (x < 0 ? -stride : stride);
        double step = magnitude <= 0 ? last : Math.copySign(Double.longBitsToDouble(magnitude), x);
        return step <= last ? step : last;
    }
}
