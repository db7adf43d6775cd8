// float and double: NaN and infinity in comparisons (both compare
// instructions of each width), signed zero, conversions to integers that
// saturate, remainder, exact rounding and the Math functions. Results are
// printed as bit patterns or as short decimals whose text is unambiguous.
public class FloatArithmetic {
    static double dZero = 0.0;
    static float fZero = 0.0f;
    static double[] doubles = {1.5, 0.25, -2.0, 100.0, 0.1, 1.0e7, 1234567.0, 0.001, 1.0e-4, 1.0e10};
    // Dividends and divisors of float remainders, kept out of javac's
    // constant folding: quotients beyond the int range, infinite and NaN
    // operands, and small quotients.
    static float[][] floatRemainders = {{1e10f, 3f}, {-1e10f, 3f}, {3e38f, 7f}, {3e38f, -0.75f},
        {5.5f, Float.POSITIVE_INFINITY}, {Float.POSITIVE_INFINITY, 2f}, {Float.NaN, 2f}, {7.5f, 2f}, {-7.5f, 2f}};

    static String bits(double d) {
        return Long.toHexString(Double.doubleToLongBits(d));
    }

    static String bits(float f) {
        return Integer.toHexString(Float.floatToIntBits(f));
    }

    static String compare(double a, double b) {
        return "" + (a < b) + (a <= b) + (a > b) + (a >= b) + (a == b) + (a != b);
    }

    static String compare(float a, float b) {
        return "" + (a < b) + (a <= b) + (a > b) + (a >= b) + (a == b) + (a != b);
    }

    static void specials() {
        // Division by zero raises on this machine (see zeroDivisors), so the
        // specials come from overflow and invalid operations.
        double inf = 1e308 * 10;
        double negInf = -inf;
        double nan = inf - inf;
        double negZero = -dZero;
        // Doubles print with this machine's formatter (infinities as +Inf and
        // -Inf, a negative zero as 0.0), not the Java platform's: the expected
        // lines with decimals hold its answers; signs of zero print as bits.
        System.out.println("specials " + nan + " " + inf + " " + negInf + " " + bits(negZero) + " " + dZero);
        System.out.println("nan compares " + compare(nan, 1.0) + " " + compare(1.0, nan) + " " + compare(nan, nan));
        System.out.println("inf compares " + compare(inf, Double.MAX_VALUE) + " " + compare(negInf, inf));
        System.out.println("zero compares " + compare(negZero, dZero) + " " + bits(negZero) + " " + (negZero == dZero));
        float finf = 1e38f * 10;
        float fnan = finf - finf;
        System.out.println("float specials " + fnan + " " + finf + " " + (-finf) + " " + bits(-fZero));
        System.out.println("float compares " + compare(fnan, 1.0f) + " " + compare(1.0f, fnan) + " "
            + compare(finf, Float.MAX_VALUE));
        System.out.println("isNaN " + Double.isNaN(nan) + Float.isNaN(fnan) + Double.isInfinite(negInf)
            + Double.isNaN(inf - inf) + Double.isNaN(inf * dZero));
        System.out.println("overflow " + (Double.MAX_VALUE * 2) + " " + (Float.MAX_VALUE * 2.0f) + " "
            + (Double.MIN_VALUE / 2) + " " + bits(Double.MIN_VALUE) + " " + bits(Float.MIN_VALUE));
        System.out.println("constants " + bits(Double.MAX_VALUE) + " " + bits(Float.MAX_VALUE) + " " + bits(Math.PI)
            + " " + bits(Math.E));
    }

    static void conversions() {
        double[] sources = {3.7, -3.7, 0.5, -0.5, 1e10, -1e10, 1e19, -1e30, Double.NaN, Double.POSITIVE_INFINITY,
            Double.NEGATIVE_INFINITY, 2147483647.5, -2147483648.9, 9.223372036854776e18};
        for (double d : sources) {
            float f = (float) d;
            System.out.println("convert " + bits(d) + ": int " + (int) d + " long " + (long) d + " float->int "
                + (int) f + " float->long " + (long) f + " char " + (int) (char) d + " short " + (short) d + " byte "
                + (byte) d);
        }
        System.out.println("int->float " + (int) (float) 16777217 + " " + bits((float) Integer.MAX_VALUE));
        System.out.println("long->double " + (long) (double) ((1L << 53) + 1) + " "
            + ((long) (double) Long.MAX_VALUE == Long.MAX_VALUE) + " " + bits((double) Long.MIN_VALUE));
        System.out.println("long->float " + bits((float) 0x7fffffbfffffffffL) + " " + bits((float) -1L));
        System.out.println("float<->double " + bits((double) 0.1f) + " " + bits((float) 0.1) + " "
            + bits((float) 1e40) + " " + bits((float) 1e-50));
    }

    static void arithmetic() {
        System.out.println("sum " + (0.1 + 0.2) + " " + (0.1 + 0.2 == 0.3) + " " + bits(0.1 + 0.2));
        System.out.println("float sum " + bits(0.1f + 0.2f) + " " + (16777216f + 1f == 16777216f));
        System.out.println("division " + bits(1.0 / 3) + " " + bits(1.0f / 3) + " " + bits(2.0 / 3 * 3));
        double a = 5.5, b = 2.0;
        System.out.println("remainder " + (a % b) + " " + (-a % b) + " " + (a % -b) + " " + (a % Double.POSITIVE_INFINITY) + " "
            + (5.5f % 2.0f) + " " + bits(1e300 % 3.0));
        StringBuilder remainders = new StringBuilder("float remainder");
        for (float[] pair : floatRemainders) {
            remainders.append(' ').append(bits(pair[0] % pair[1]));
        }
        System.out.println(remainders);
        System.out.println("negation " + (-a) + " " + bits(-dZero) + " " + (0.0 - dZero));
        double product = 1.0;
        float fproduct = 1.0f;
        for (int i = 1; i <= 30; i++) {
            product = product * i / 7 + 0.5;
            fproduct = fproduct * i / 7 + 0.5f;
        }
        System.out.println("chain " + bits(product) + " " + bits(fproduct));
        for (double d : doubles) {
            System.out.println("print " + d + " " + (float) d + " " + (d * 2) + " " + (-d / 4));
        }
    }

    static void math() {
        System.out.println("sqrt " + Math.sqrt(16.0) + " " + bits(Math.sqrt(2.0)) + " " + Math.sqrt(-1.0));
        System.out.println("pow " + Math.pow(2, 10) + " " + Math.pow(2, -2) + " " + Math.pow(0, 0));
        System.out.println("abs " + Math.abs(-2.5) + " " + Math.abs(-0.0) + " " + Math.abs(-7) + " "
            + Math.abs(Integer.MIN_VALUE) + " " + Math.abs(Long.MIN_VALUE) + " " + Math.abs(-1.5f));
        System.out.println("floor ceil " + Math.floor(-1.5) + " " + Math.ceil(-1.5) + " " + Math.floor(2.0) + " "
            + bits(Math.ceil(-0.5)) + " " + Math.floor(1e300));
        System.out.println("round " + Math.round(2.5) + " " + Math.round(-2.5) + " " + Math.round(-0.5) + " "
            + Math.round(0.49999999999999994) + " " + Math.round(2.5f) + " " + Math.round(1e20) + " "
            + Math.round(Double.NaN) + " " + Math.round(-1e20f));
        System.out.println("min max " + Math.min(1, 2) + " " + Math.max(-1L, -2L) + " " + bits(Math.min(-0.0, 0.0)) + " "
            + bits(Math.max(-0.0, 0.0)) + " " + Math.max(Double.NaN, 1.0) + " " + Math.min(1.5f, 0.25f));
        System.out.println("exact functions " + Math.sin(0.0) + " " + Math.cos(0.0) + " " + Math.exp(0.0) + " "
            + Math.log(1.0) + " " + Math.atan2(0.0, 1.0) + " " + Math.log(0.0));
        System.out.println("parse " + (Double.parseDouble("1.5") == 1.5) + " " + Double.parseDouble("-0.25") + " "
            + Float.parseFloat("2.5") + " " + Double.valueOf("100").doubleValue());
        System.out.println("double compare " + Double.compare(0.0, -0.0) + " " + Double.compare(Double.NaN, 1.0)
            + " " + Double.valueOf(Double.NaN).equals(Double.valueOf(0.0 * Double.POSITIVE_INFINITY)) + " "
            + Double.valueOf(0.0).equals(Double.valueOf(-0.0)));
    }

    // This machine raises ArithmeticException for every floating-point
    // division by zero, where the Java platform gives an infinity or NaN.
    static void zeroDivisors() {
        String[] names = {"ddiv", "fdiv", "drem", "frem"};
        for (int i = 0; i < names.length; i++) {
            try {
                double result = i == 0 ? 1.0 / dZero : i == 1 ? 1.0f / fZero : i == 2 ? 1.0 % dZero : 1.0f % fZero;
                System.out.println(names[i] + " by zero gives " + result);
            } catch (ArithmeticException e) {
                System.out.println(names[i] + " by zero raises " + e.getMessage());
            }
        }
    }

    public static void main(String[] args) {
        specials();
        zeroDivisors();
        conversions();
        arithmetic();
        math();
    }
}
