/**
 * java.lang.Math. The machine prints doubles its own way (twelve digits),
 * so doubles are printed here by the program itself: results that are
 * exactly specified (special values, exact cases, correctly rounded
 * functions) with their bits, and every result truncated to nine decimals,
 * which hides a difference in the last bits of a double between the JDK's
 * functions and the C runtime's.
 *
 * The lines of machineRules() differ from the JDK on purpose; the expected
 * output holds the machine's answers: sin, cos and tan give 0 for a result
 * below 1e-15 in magnitude (the JDK: 1.2246467991473532E-16 for sin(PI),
 * -0.0 for sin(-0.0)); tan gives an infinity above 1e15 (the JDK:
 * 1.633123935319537E16 for tan(PI/2)). Rounding, pow and IEEEremainder
 * follow the JDK (MathTables holds their tables).
 */
public class MathFunctions {
    static final double NAN = Double.NaN;
    static final double INF = Double.POSITIVE_INFINITY;

    public static void main(String[] args) {
        exact();
        specialValues();
        rounded();
        integers();
        bits();
        machineRules();
    }

    /** The value truncated to nine decimals; NaN, the infinities and values beyond 1e9 by name. */
    static String decimals(double value) {
        if (value != value) {
            return "NaN";
        }
        double size = Math.abs(value);
        if (size >= 1e9) {
            return size == INF ? (value < 0 ? "-inf" : "inf") : (value < 0 ? "-big" : "big");
        }
        long scaled = (long) (size * 1e9);
        String fraction = Long.toString(scaled % 1000000000L + 1000000000L).substring(1);
        return (value < 0 ? "-" : "") + scaled / 1000000000L + "." + fraction;
    }

    static void show(String what, double value) {
        System.out.println(what + " " + decimals(value) + " [" + Long.toHexString(Double.doubleToLongBits(value))
                + "]");
    }

    static void show(String what, float value) {
        System.out.println(what + " " + decimals(value) + " [" + Integer.toHexString(Float.floatToIntBits(value))
                + "]");
    }

    static void near(String what, double value) {
        System.out.println(what + " ~" + decimals(value));
    }

    static void exact() {
        show("sqrt(2)", Math.sqrt(2));
        show("sqrt(1e300)", Math.sqrt(1e300));
        show("sqrt(144)", Math.sqrt(144));
        show("floor(-1.5)", Math.floor(-1.5));
        show("floor(2.7)", Math.floor(2.7));
        show("ceil(-0.5)", Math.ceil(-0.5));
        show("ceil(1.2)", Math.ceil(1.2));
        show("pow(2, 10)", Math.pow(2, 10));
        show("pow(2, -3)", Math.pow(2, -3));
        show("pow(-2, 3)", Math.pow(-2, 3));
        show("pow(10, 15)", Math.pow(10, 15));
        show("pow(4, 0.5)", Math.pow(4, 0.5));
        show("exp(0)", Math.exp(0));
        show("log(1)", Math.log(1));
        show("log(e)", Math.log(Math.E));
        show("sin(0)", Math.sin(0));
        show("cos(0)", Math.cos(0));
        show("cos(pi)", Math.cos(Math.PI));
        show("sin(pi/2)", Math.sin(Math.PI / 2));
        show("asin(1)", Math.asin(1));
        show("acos(-1)", Math.acos(-1));
        show("atan(inf)", Math.atan(INF));
        show("atan2(1, 0)", Math.atan2(1, 0));
        show("atan2(0, -1)", Math.atan2(0, -1));
        show("atan2(-0.0, -1)", Math.atan2(-0.0, -1));
        show("toRadians(180)", Math.toRadians(180));
        show("toDegrees(pi)", Math.toDegrees(Math.PI));
        show("log10(1000)", Math.log10(1000));
        show("log10(1e-5)", Math.log10(1e-5));
        show("hypot(3, 4)", Math.hypot(3, 4));
        show("hypot(1e300, 1e300)", Math.hypot(3e300, 4e300));
        show("cbrt(27)", Math.cbrt(27));
        show("cbrt(-8)", Math.cbrt(-8));
        System.out.println("round(2.5) " + Math.round(2.5) + " round(-2.5) " + Math.round(-2.5));
        System.out.println("round(2.5f) " + Math.round(2.5f) + " round(-0.5f) " + Math.round(-0.5f)
                + " round(-2.6) " + Math.round(-2.6));
        show("rint(3.5)", Math.rint(3.5));
        show("rint(-2.5)", Math.rint(-2.5));
        show("rint(-0.2)", Math.rint(-0.2));
        show("IEEEremainder(5, 2.5)", Math.IEEEremainder(5, 2.5));
        show("rint(2.5)", Math.rint(2.5));
        show("rint(0.5)", Math.rint(0.5));
        System.out.println("round(0.49999999999999994) " + Math.round(0.49999999999999994) + " round(nan) "
                + Math.round(NAN) + " round(1e19) " + Math.round(1e19));
        System.out.println("round(nan f) " + Math.round(Float.NaN) + " round(1e10f) " + Math.round(1e10f));
        show("IEEEremainder(7, 4)", Math.IEEEremainder(7, 4));
        show("IEEEremainder(5.5, 2)", Math.IEEEremainder(5.5, 2));
        show("pow(1, nan)", Math.pow(1, NAN));
        show("pow(-1, inf)", Math.pow(-1, INF));
    }

    static void specialValues() {
        show("sqrt(-1)", Math.sqrt(-1));
        show("sqrt(-0.0)", Math.sqrt(-0.0));
        show("sqrt(inf)", Math.sqrt(INF));
        show("log(0)", Math.log(0));
        show("log(-1)", Math.log(-1));
        show("log(inf)", Math.log(INF));
        show("exp(-inf)", Math.exp(-INF));
        show("exp(1000)", Math.exp(1000));
        show("exp(nan)", Math.exp(NAN));
        show("asin(2)", Math.asin(2));
        show("acos(nan)", Math.acos(NAN));
        show("sin(inf)", Math.sin(INF));
        show("cos(-inf)", Math.cos(-INF));
        show("tan(nan)", Math.tan(NAN));
        show("pow(0, 0)", Math.pow(0, 0));
        show("pow(nan, 0)", Math.pow(NAN, 0));
        show("pow(0, -1)", Math.pow(0, -1));
        show("pow(-8, 1/3)", Math.pow(-8, 1.0 / 3));
        show("pow(2, 1e10)", Math.pow(2, 1e10));
        show("floor(-0.0)", Math.floor(-0.0));
        show("ceil(inf)", Math.ceil(INF));
        show("rint(nan)", Math.rint(NAN));
        show("IEEEremainder(1, 0)", Math.IEEEremainder(1, 0));
        show("IEEEremainder(inf, 1)", Math.IEEEremainder(INF, 1));
        show("cbrt(-0.0)", Math.cbrt(-0.0));
        show("sinh(-0.0)", Math.sinh(-0.0));
        show("tanh(inf)", Math.tanh(INF));
        show("tanh(-30)", Math.tanh(-30));
        show("cosh(0)", Math.cosh(0));
        show("expm1(0)", Math.expm1(0));
        show("expm1(-inf)", Math.expm1(-INF));
        show("log1p(-1)", Math.log1p(-1));
        show("log1p(-0.0)", Math.log1p(-0.0));
        show("sinh(800)", Math.sinh(800));
    }

    static void rounded() {
        near("sin(1)", Math.sin(1));
        near("cos(1)", Math.cos(1));
        near("tan(1)", Math.tan(1));
        near("asin(0.5)", Math.asin(0.5));
        near("acos(0.5)", Math.acos(0.5));
        near("atan(1)", Math.atan(1));
        near("atan2(1, 1)", Math.atan2(1, 1));
        near("atan2(-3, -4)", Math.atan2(-3, -4));
        near("exp(1)", Math.exp(1));
        near("exp(-20) * 1e9", Math.exp(-20) * 1e9);
        near("log(10)", Math.log(10));
        near("log10(2)", Math.log10(2));
        near("pow(2, 0.5)", Math.pow(2, 0.5));
        near("pow(1.0001, 10000)", Math.pow(1.0001, 10000));
        near("cbrt(2)", Math.cbrt(2));
        near("sinh(1)", Math.sinh(1));
        near("cosh(1)", Math.cosh(1));
        near("tanh(0.5)", Math.tanh(0.5));
        near("expm1(1e-10) * 1e10", Math.expm1(1e-10) * 1e10);
        near("log1p(1e-10) * 1e10", Math.log1p(1e-10) * 1e10);
        near("log(sinh(700))", Math.log(Math.sinh(700)));
        near("log(expm1(705))", Math.log(Math.expm1(705)));
        near("expm1(709.7) / 1e308", Math.expm1(709.7) / 1e308);
        near("sin(100)", Math.sin(100));
        near("tan(1.5707963267948) / 1e13", Math.tan(1.5707963267948) / 1e13);
    }

    static void integers() {
        System.out.println("abs " + Math.abs(-7) + " " + Math.abs(Integer.MIN_VALUE));
        System.out.println("floorDiv " + Math.floorDiv(-7, 2) + " floorMod " + Math.floorMod(-7, 2) + " "
                + Math.floorMod(7L, -3L));
        show("abs(-0.0)", Math.abs(-0.0));
        show("max(-0.0, 0.0)", Math.max(-0.0, 0.0));
        show("min(-0.0, 0.0)", Math.min(-0.0, 0.0));
        show("max(nan, 1)", Math.max(NAN, 1));
        try {
            System.out.println(Math.addExact(Integer.MAX_VALUE, 1));
        } catch (ArithmeticException e) {
            System.out.println("addExact " + e.getMessage());
        }
        try {
            System.out.println(Math.multiplyExact(Long.MAX_VALUE, 2L));
        } catch (ArithmeticException e) {
            System.out.println("multiplyExact " + e.getMessage());
        }
    }

    static void bits() {
        show("signum(-3)", Math.signum(-3.0));
        show("copySign(2, -0.0)", Math.copySign(2, -0.0));
        System.out.println("getExponent " + Math.getExponent(1024.0) + " " + Math.getExponent(0.0) + " "
                + Math.getExponent(1e-310));
        show("scalb(3, 10)", Math.scalb(3.0, 10));
        show("scalb(1, -1074)", Math.scalb(1.0, -1074));
        show("ulp(1)", Math.ulp(1.0));
        show("ulp(max)", Math.ulp(Double.MAX_VALUE));
        show("ulp(0)", Math.ulp(0.0));
        show("ulp(-inf)", Math.ulp(-INF));
        show("ulp(1f)", Math.ulp(1.0f));
        show("nextUp(1)", Math.nextUp(1.0));
        show("nextUp(-0.0)", Math.nextUp(-0.0));
        show("nextUp(-min)", Math.nextUp(-Double.MIN_VALUE));
        show("nextDown(0)", Math.nextDown(0.0));
        show("nextUp(max)", Math.nextUp(Double.MAX_VALUE));
        show("nextAfter(1, 0)", Math.nextAfter(1.0, 0));
        show("nextAfter(0.0, -0.0)", Math.nextAfter(0.0, -0.0));
        show("nextUp(1f)", Math.nextUp(1.0f));
        show("nextAfter(1f, 2)", Math.nextAfter(1.0f, 2));
        show("nextDown(-max f)", Math.nextDown(-Float.MAX_VALUE));
    }

    // Each line here differs from the JDK: see the class comment.
    static void machineRules() {
        show("sin(pi)", Math.sin(Math.PI));
        show("sin(-0.0)", Math.sin(-0.0));
        show("sin(1e-16)", Math.sin(1e-16));
        show("cos(pi/2)", Math.cos(Math.PI / 2));
        show("tan(pi)", Math.tan(Math.PI));
        show("tan(pi/2)", Math.tan(Math.PI / 2));
        show("tan(-pi/2)", Math.tan(-Math.PI / 2));
    }
}
