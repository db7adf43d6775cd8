/**
 * Tables of Math.round, rint, pow and IEEEremainder, of the float and
 * double remainder operators, and of the special values of the simpler
 * Math functions (signed zeros, NaN, infinities, halves, the edges of the
 * long and int ranges), every result printed as its raw bits, except that a
 * NaN prints as NaN: which NaN an operation gives is the hardware's choice
 * (the JDK's IEEEremainder(1, 0) is fff8000000000000 on x86-64), not part of
 * the contract. The operands of % come from arrays, so that javac does not
 * fold them.
 */
public class MathTables {
    static final double NAN = Double.NaN;
    static final double INF = Double.POSITIVE_INFINITY;
    static final double MIN = Double.MIN_VALUE;
    static final double MAX = Double.MAX_VALUE;
    static final float FNAN = Float.NaN;
    static final float FINF = Float.POSITIVE_INFINITY;

    static String bits(double value) {
        return value != value ? "NaN" : Long.toHexString(Double.doubleToRawLongBits(value));
    }

    static String bits(float value) {
        return value != value ? "NaN" : Integer.toHexString(Float.floatToRawIntBits(value));
    }

    /** "name(a) = ..." with the argument and result both as bits. */
    static void line(String name, double a, String result) {
        System.out.println(name + "(" + bits(a) + ") = " + result);
    }

    static void line(String name, double a, double b, String result) {
        System.out.println(name + "(" + bits(a) + ", " + bits(b) + ") = " + result);
    }

    static void roundDouble() {
        double[] cases = {0.49999999999999994, -0.49999999999999994, 0.5, -0.5, 1.5, -1.5, 2.5, -2.5, -2.6, 0.0,
            -0.0, MIN, -MIN, 4503599627370497.0, -4503599627370497.0, 4503599627370495.5, -4503599627370495.5,
            9.223372036854775E18, 0x1p63, -0x1p63, -9.3e18, 1e19, -1e19, INF, -INF, NAN, 1e300};
        for (double a : cases) {
            long rounded = Math.round(a);
            line("round", a, Long.toHexString(rounded) + " " + rounded);
        }
    }

    static void roundFloat() {
        float[] cases = {0.49999997f, -0.49999997f, 0.5f, -0.5f, 2.5f, -2.5f, -1.5f, 8388609f, 8388607.5f,
            -8388607.5f, 2147483520f, 0x1p31f, -0x1p31f, 3e9f, -3e9f, FINF, -FINF, FNAN, Float.MIN_VALUE,
            -Float.MIN_VALUE, -0.0f};
        for (float a : cases) {
            int rounded = Math.round(a);
            System.out.println("round(" + bits(a) + "f) = " + Integer.toHexString(rounded) + " " + rounded);
        }
    }

    static void rint() {
        double[] cases = {2.5, -3.5, 0.5, -0.5, 1.5, -1.5, 3.5, -2.5, -0.2, 0.2, -0.0, 0.0, 0.49999999999999994,
            -0.49999999999999994, 2.4999999999999996, 3.5000000000000004, 4503599627370495.5, -4503599627370494.5,
            4503599627370497.0, 1e300, MIN, -MIN, INF, -INF, NAN};
        for (double a : cases) {
            line("rint", a, bits(Math.rint(a)));
        }
    }

    static void pow() {
        double[][] cases = {{1, NAN}, {1, INF}, {1, -INF}, {-1, INF}, {-1, -INF}, {1, 5.5}, {1, -0.0}, {-1, 3},
            {-1, 2.5}, {NAN, 0}, {NAN, -0.0}, {NAN, 1}, {2, NAN}, {0.5, INF}, {0.5, -INF}, {2, INF}, {2, -INF},
            {0.0, -INF}, {-0.0, INF}, {-0.0, -3}, {-0.0, 3}, {-0.0, -2}, {-0.0, 2.5}, {0.0, -1}, {-INF, 3},
            {-INF, -3}, {-INF, 2}, {-INF, -0.5}, {INF, 0.5}, {INF, -2}, {-2, 0.5}, {-8, 3}, {-2, 1023}, {2, 1024},
            {2, -1074}, {2, -1075}, {-2, -1074}, {10, 15}, {0.0, 0.0}, {-3, 2}, {-INF, INF}, {1e300, 2}};
        for (double[] c : cases) {
            line("pow", c[0], c[1], bits(Math.pow(c[0], c[1])));
        }
    }

    static void ieeeRemainder() {
        double[][] cases = {{4503599627370497.0, 3}, {7, 2}, {5, 2}, {-7, 2}, {7, -2}, {3, 2}, {1, 2}, {-1, 2},
            {6, 4}, {2, 4}, {-6, 4}, {-0.0, 1}, {0.0, 1}, {4, 2}, {-4, 2}, {7, 4}, {5.5, 2}, {1, 0}, {1, -0.0},
            {INF, 1}, {-INF, 2}, {1, INF}, {-1, -INF}, {NAN, 1}, {1, NAN}, {1e300, 3}, {-1e300, 7e-300},
            {MAX, 0.6 * MAX}, {-MAX, 0.6 * MAX}, {MAX, MAX}, {MAX, MIN}, {3 * MIN, 2 * MIN}, {5 * MIN, 2 * MIN},
            {0x1p-1022, 3 * MIN}, {0.1, 0.03}, {1e-320, 1e-310}, {2.5, 1e-320}};
        for (double[] c : cases) {
            line("IEEEremainder", c[0], c[1], bits(Math.IEEEremainder(c[0], c[1])));
        }
    }

    static void floatRemainder() {
        float[][] cases = {{-1f, 1f}, {0.1f, 0.03f}, {7f, 7f}, {-7f, 7f}, {-7.5f, 2f}, {7.5f, -2f}, {1e10f, 3f},
            {-1e10f, 3f}, {3e38f, 7f}, {-0.0f, 1f}, {5.5f, FINF}, {-5.5f, -FINF}, {FINF, 2f}, {FNAN, 2f},
            {2f, FNAN}, {1f, Float.MIN_VALUE}, {Float.MAX_VALUE, Float.MIN_VALUE}, {16777217f, 0.3f},
            {-2.1474836E9f, 0.7f}, {1.1754944E-38f, 3 * Float.MIN_VALUE}, {0.7f, 0.1f}, {-0.7f, 0.1f}};
        for (float[] c : cases) {
            System.out.println("frem(" + bits(c[0]) + ", " + bits(c[1]) + ") = " + bits(c[0] % c[1]));
        }
        double[][] doubles = {{-1, 1}, {0.1, 0.03}, {-7.5, 2}, {1e300, 3}, {-0.0, 1}, {5.5, -INF}, {0.7, 0.1}};
        for (double[] c : doubles) {
            line("drem", c[0], c[1], bits(c[0] % c[1]));
        }
    }

    /** The special values of the functions bound to natives or written over them. */
    static void specials() {
        for (double a : new double[] {-0.0, 0.0, NAN, INF, -INF}) {
            line("cbrt", a, bits(Math.cbrt(a)));
        }
        double[] cases = {-0.0, 0.0, NAN, INF, -INF, -0.5, 0.5, -MIN, -1.5};
        for (double a : cases) {
            line("floor", a, bits(Math.floor(a)));
            line("ceil", a, bits(Math.ceil(a)));
            line("sqrt", a, bits(Math.sqrt(a)));
            line("abs", a, bits(Math.abs(a)));
            line("signum", a, bits(Math.signum(a)));
            line("exp", a, bits(Math.exp(a)));
            line("log", a, bits(Math.log(a)));
            line("atan", a, bits(Math.atan(a)));
            line("asin", a, bits(Math.asin(a)));
            line("acos", a, bits(Math.acos(a)));
            for (double b : new double[] {-0.0, 0.0, NAN, 1.0, -INF}) {
                line("min", a, b, bits(Math.min(a, b)));
                line("max", a, b, bits(Math.max(a, b)));
                line("atan2", a, b, bits(Math.atan2(a, b)));
                line("copySign", a, b, bits(Math.copySign(a, b)));
            }
        }
        float[] floats = {-0.0f, 0.0f, FNAN, FINF, -FINF, -1.5f};
        for (float a : floats) {
            System.out.println("abs(" + bits(a) + "f) = " + bits(Math.abs(a)) + " signum " + bits(Math.signum(a)));
            for (float b : new float[] {-0.0f, 0.0f, FNAN, 1.0f}) {
                System.out.println("min/max(" + bits(a) + "f, " + bits(b) + "f) = " + bits(Math.min(a, b)) + " "
                    + bits(Math.max(a, b)));
            }
        }
    }

    public static void main(String[] args) {
        roundDouble();
        roundFloat();
        rint();
        pow();
        ieeeRemainder();
        floatRemainder();
        specials();
    }
}
