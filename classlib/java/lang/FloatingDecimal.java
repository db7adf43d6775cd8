package java.lang;

/**
 * Exact conversions between doubles or floats and decimal text, in pure
 * Java over BigNatural. Formatting makes the digits that the JDK up to
 * version 18 prints (findDigits): they read back as the same value, mostly
 * as the shortest such digits, with a few more for large integers and near
 * the ends of the rounding interval. Parsing rounds the decimal value
 * correctly. Hexadecimal floating-point text is not read.
 */
final class FloatingDecimal {
    private static final int DOUBLE_PRECISION = 53;
    private static final int DOUBLE_MIN_EXPONENT = -1074;
    private static final int FLOAT_PRECISION = 24;
    private static final int FLOAT_MIN_EXPONENT = -149;
    /** More digits than any halfway point between two doubles has; the ones after them only count as non-zero. */
    private static final int MAX_DIGITS = 800;
    private static final double[] POWERS_OF_TEN = {
        1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18,
        1e19, 1e20, 1e21, 1e22,
    };

    /** The value is 0.d1d2...dn times 10^exponent. */
    private final char[] digits = new char[20];
    private int count;
    private int exponent;

    private FloatingDecimal() {
    }

    static String toJavaString(double value) {
        String special = specialText(value);
        if (special != null) {
            return special;
        }
        long bits = Double.doubleToRawLongBits(value);
        int biased = (int) (bits >>> 52) & 0x7ff;
        long significand = bits & 0xfffffffffffffL;
        if (biased != 0) {
            significand |= 1L << 52;
        }
        int binaryExponent = (biased == 0 ? 1 : biased) - 1075;
        return format(significand, binaryExponent, value < 0);
    }

    static String toJavaString(float value) {
        String special = specialText(value);
        if (special != null) {
            return special;
        }
        int bits = Float.floatToRawIntBits(value);
        int biased = bits >>> 23 & 0xff;
        long significand = bits & 0x7fffff;
        if (biased != 0) {
            significand |= 1L << 23;
        }
        int binaryExponent = (biased == 0 ? 1 : biased) - 150;
        return format(significand, binaryExponent, value < 0);
    }

    /** The double nearest to 10^n. */
    static double nearestPowerOfTen(int n) {
        return valueOfDouble(new char[] {'1'}, 1, n);
    }

    static double parseDouble(String text) throws NumberFormatException {
        return parse(text, false);
    }

    static float parseFloat(String text) throws NumberFormatException {
        return (float) parse(text, true);
    }

    /** The text of NaN, the infinities, the zeros and whole numbers below 10^7, which need no search; else null. */
    private static String specialText(double value) {
        if (value != value) {
            return "NaN";
        }
        if (value == Double.POSITIVE_INFINITY) {
            return "Infinity";
        }
        if (value == Double.NEGATIVE_INFINITY) {
            return "-Infinity";
        }
        if (value == 0) {
            return Double.isNegativeZero(value) ? "-0.0" : "0.0";
        }
        if (value == (long) value && value < 1e7 && value > -1e7) {
            return Long.toString((long) value) + ".0";
        }
        return null;
    }

    private static String format(long significand, int binaryExponent, boolean negative) {
        FloatingDecimal decimal = new FloatingDecimal();
        decimal.findDigits(significand, binaryExponent);
        return decimal.javaText(negative);
    }

    /**
     * The digits of f * 2^e as the JDK chooses them. An integer below 2^63
     * gives its own digits, less those below the precision of its type
     * (rounded off). Any other value gives digits one by one until the rest
     * lies within half a unit in the last place of the value (a quarter
     * for a power of two), then rounds the last digit, halves to even. In
     * the exponent form the first digit alone never ends the search. The
     * JDK compares in int or long arithmetic where its estimate of the sizes
     * allows, overflow included, with the upper bound excluded, and in big
     * numbers otherwise, upper bound included: the same is done here.
     */
    private void findDigits(long f, int e) {
        int significantBits = 64 - Long.numberOfLeadingZeros(f);
        int leadExponent = e + significantBits - 1;
        int tailZeros = Long.numberOfTrailingZeros(f);
        int fractionBits = significantBits - tailZeros;
        if (e + tailZeros >= 0 && leadExponent <= 62) {
            int spare = leadExponent - significantBits - 1;
            // Digits that the precision cannot tell apart: floor(spare * log10(2)).
            int insignificant = spare > 1 ? (int) (spare * 0.30102999566398114) : 0;
            integerDigits(e >= 0 ? f << e : f >> -e, insignificant);
            return;
        }
        // The estimate of floor(log10(value)), exact or one too high.
        double mantissa = Math.scalb((double) f, 1 - significantBits);
        int decimalExponent = floor((mantissa - 1.5) * 0.289529654 + 0.176091259 + leadExponent * 0.301029995663981);
        // The value is b / s * 10^decimalExponent, half its unit in the last place m / s, all as 2^x * 5^y.
        int bitsRightOfPoint = Math.max(0, fractionBits - leadExponent - 1);
        int b5 = Math.max(0, -decimalExponent);
        int b2 = b5 + bitsRightOfPoint + leadExponent;
        int s5 = Math.max(0, decimalExponent);
        int s2 = s5 + bitsRightOfPoint;
        int m2 = b2 - significantBits;
        b2 -= fractionBits - 1;
        int common = Math.min(b2, s2);
        b2 -= common;
        s2 -= common;
        m2 -= common;
        if (fractionBits == 1) {
            m2--;
        }
        if (m2 < 0) {
            b2 -= m2;
            s2 -= m2;
            m2 = 0;
        }
        BigNatural b = new BigNatural(f >>> tailZeros).multiplyByPowerOfFive(b5).shiftLeft(b2);
        BigNatural s = new BigNatural(1).multiplyByPowerOfFive(s5).shiftLeft(s2);
        BigNatural m = new BigNatural(1).multiplyByPowerOfFive(b5).shiftLeft(m2);
        int bBits = fractionBits + b2 + bitsOfPowerOfFive(b5);
        int tenSBits = s2 + 1 + bitsOfPowerOfFive(s5 + 1);
        if (bBits < 64 && tenSBits < 64) {
            boolean narrow = bBits < 32 && tenSBits < 32;
            generateInWords(b.bitsFrom(0), s.bitsFrom(0), m.bitsFrom(0), decimalExponent, narrow);
        } else {
            generate(b, s, m, decimalExponent);
        }
    }

    /** Bits of 5^n as the JDK estimates them: exact up to 5^26, else 3 per factor. */
    private static int bitsOfPowerOfFive(int n) {
        if (n == 0 || n > 26) {
            return 3 * n;
        }
        long power = 1;
        for (int i = 0; i < n; i++) {
            power *= 5;
        }
        return 64 - Long.numberOfLeadingZeros(power);
    }

    /**
     * The digit search in int (narrow) or long words, which wrap around as
     * the JDK's do; the upper bound of the interval is excluded.
     */
    private void generateInWords(long b, long s, long m, int decimalExponent, boolean narrow) {
        long tens = wrap(s * 10, narrow);
        int digit = (int) (b / s);
        b = wrap(10 * (b % s), narrow);
        m = wrap(m * 10, narrow);
        boolean low = b < m;
        boolean high = wrap(b + m, narrow) > tens;
        decimalExponent = firstDigit(digit, high, decimalExponent);
        if (decimalExponent < -3 || decimalExponent >= 8) {
            low = false;
            high = false;
        }
        while (!low && !high) {
            digit = (int) (b / s);
            b = wrap(10 * (b % s), narrow);
            m = wrap(m * 10, narrow);
            // A margin that has overflowed exceeds everything.
            low = m <= 0 || b < m;
            high = m <= 0 || wrap(b + m, narrow) > tens;
            digits[count++] = (char) ('0' + digit);
        }
        finish(decimalExponent, low, high, wrap(wrap(b << 1, narrow) - tens, narrow));
    }

    private static long wrap(long value, boolean narrow) {
        return narrow ? (int) value : value;
    }

    /** The digit search in big numbers; the upper bound of the interval is included. */
    private void generate(BigNatural b, BigNatural s, BigNatural m, int decimalExponent) {
        BigNatural tens = s.copy().multiply(10);
        m.multiply(10);
        int digit = nextDigit(b, s);
        boolean low = b.compareTo(m) < 0;
        boolean high = b.compareSum(m, tens) >= 0;
        decimalExponent = firstDigit(digit, high, decimalExponent);
        if (decimalExponent < -3 || decimalExponent >= 8) {
            low = false;
            high = false;
        }
        while (!low && !high) {
            digit = nextDigit(b, s);
            m.multiply(10);
            low = b.compareTo(m) < 0;
            high = b.compareSum(m, tens) >= 0;
            digits[count++] = (char) ('0' + digit);
        }
        finish(decimalExponent, low, high, low && high ? b.shiftLeft(1).compareTo(tens) : 0);
    }

    /** Keeps the first digit, except a 0 that shows the exponent's estimate was one too high; answers the exponent. */
    private int firstDigit(int digit, boolean high, int decimalExponent) {
        if (digit == 0 && !high) {
            return decimalExponent - 1;
        }
        digits[count++] = (char) ('0' + digit);
        return decimalExponent;
    }

    /** The next digit of b / s; b becomes ten times the remainder. */
    private static int nextDigit(BigNatural b, BigNatural s) {
        int digit = (int) b.divide(s);
        b.multiply(10);
        return digit;
    }

    /**
     * Rounds the last digit up when the rest reached the upper bound: with
     * both bounds reached, by the sign of twice the rest minus one unit.
     */
    private void finish(int decimalExponent, boolean low, boolean high, long twiceRestMinusUnit) {
        exponent = decimalExponent + 1;
        if (high && (!low || twiceRestMinusUnit > 0 || twiceRestMinusUnit == 0 && (digits[count - 1] & 1) != 0)) {
            roundUp();
        }
    }

    /** Adds one to the last digit; a carry out of the first digit makes it 1 with the exponent one higher. */
    private void roundUp() {
        int i = count - 1;
        while (i > 0 && digits[i] == '9') {
            digits[i--] = '0';
        }
        if (digits[i] == '9') {
            digits[i] = '1';
            exponent++;
        } else {
            digits[i]++;
        }
    }

    /** The digits of a positive integer less the insignificant last ones (rounded, halves up), no trailing zeros. */
    private void integerDigits(long value, int insignificant) {
        exponent = insignificant;
        if (insignificant > 0) {
            long power = (long) POWERS_OF_TEN[insignificant];
            long rest = value % power;
            value /= power;
            if (rest >= power >> 1) {
                value++;
            }
        }
        String text = Long.toString(value);
        int length = text.length();
        exponent += length;
        while (text.charAt(length - 1) == '0') {
            length--;
        }
        text.getChars(0, length, digits, 0);
        count = length;
    }

    /** Plain notation from 10^-3 to below 10^7, else one digit, the fraction and "E" with the exponent. */
    private String javaText(boolean negative) {
        StringBuilder text = new StringBuilder(26);
        if (negative) {
            text.append('-');
        }
        if (exponent > 0 && exponent <= 7) {
            for (int i = 0; i < exponent; i++) {
                text.append(i < count ? digits[i] : '0');
            }
            text.append('.');
            if (count > exponent) {
                text.append(digits, exponent, count - exponent);
            } else {
                text.append('0');
            }
        } else if (exponent <= 0 && exponent > -3) {
            text.append("0.");
            for (int i = exponent; i < 0; i++) {
                text.append('0');
            }
            text.append(digits, 0, count);
        } else {
            text.append(digits[0]).append('.');
            if (count > 1) {
                text.append(digits, 1, count - 1);
            } else {
                text.append('0');
            }
            text.append('E').append(exponent - 1);
        }
        return text.toString();
    }

    private static int floor(double x) {
        int truncated = (int) x;
        return x < truncated ? truncated - 1 : truncated;
    }

    /**
     * The value of Java floating-point text: white space around it, an
     * optional sign, NaN, Infinity, or digits with an optional point and
     * exponent, and an optional type suffix. For a float, the result is the
     * correctly rounded float as a double.
     */
    private static double parse(String text, boolean single) throws NumberFormatException {
        String in = text.trim();
        int length = in.length();
        if (length == 0) {
            throw new NumberFormatException("empty String");
        }
        int i = 0;
        boolean negative = in.charAt(0) == '-';
        if (negative || in.charAt(0) == '+') {
            i++;
        }
        if (in.startsWith("NaN", i) && i + 3 == length) {
            return Double.NaN;
        }
        if (in.startsWith("Infinity", i) && i + 8 == length) {
            return negative ? Double.NEGATIVE_INFINITY : Double.POSITIVE_INFINITY;
        }
        char[] kept = new char[Math.min(length, MAX_DIGITS + 1)];
        // The value is the kept digits as an integer times 10^power.
        int power = 0;
        int n = 0;
        boolean anyDigit = false;
        boolean point = false;
        boolean droppedNonZero = false;
        for (; i < length; i++) {
            char c = in.charAt(i);
            if (c >= '0' && c <= '9') {
                anyDigit = true;
                if (n == 0 && c == '0') {
                    // A leading zero only moves the point.
                    power -= point ? 1 : 0;
                } else if (n < MAX_DIGITS) {
                    kept[n++] = c;
                    power -= point ? 1 : 0;
                } else {
                    droppedNonZero |= c != '0';
                    power += point ? 0 : 1;
                }
            } else if (c == '.' && !point) {
                point = true;
            } else {
                break;
            }
        }
        if (i < length && (in.charAt(i) == 'e' || in.charAt(i) == 'E')) {
            i++;
            boolean negativeExponent = i < length && in.charAt(i) == '-';
            if (i < length && (negativeExponent || in.charAt(i) == '+')) {
                i++;
            }
            int start = i;
            int exponent = 0;
            // Capped far beyond the exponent of any finite value.
            for (; i < length && in.charAt(i) >= '0' && in.charAt(i) <= '9'; i++) {
                exponent = Math.min(exponent * 10 + in.charAt(i) - '0', 100000);
            }
            anyDigit &= i > start;
            power += negativeExponent ? -exponent : exponent;
        }
        if (i < length && "fFdD".indexOf(in.charAt(i)) >= 0) {
            i++;
        }
        if (!anyDigit || i != length) {
            throw new NumberFormatException("For input string: \"" + in + "\"");
        }
        // Digits after the kept ones only tell that the value lies above them: a final 1 says as much.
        if (droppedNonZero) {
            kept[n++] = '1';
            power--;
        }
        while (n > 0 && kept[n - 1] == '0') {
            n--;
            power++;
        }
        double magnitude = n == 0 ? 0 : single ? valueOfFloat(kept, n, power) : valueOfDouble(kept, n, power);
        return negative ? -magnitude : magnitude;
    }

    private static double valueOfDouble(char[] kept, int n, int power) {
        if (n + power > 309) {
            return Double.POSITIVE_INFINITY;
        }
        if (n + power <= -324) {
            return 0;
        }
        // Both factors are exact doubles, so one rounding gives the right answer.
        if (n <= 15 && power >= -22 && power <= 22) {
            double integer = digitsValue(kept, 0, n);
            return power >= 0 ? integer * POWERS_OF_TEN[power] : integer / POWERS_OF_TEN[-power];
        }
        return exactValue(kept, n, power, DOUBLE_PRECISION, DOUBLE_MIN_EXPONENT);
    }

    private static double valueOfFloat(char[] kept, int n, int power) {
        if (n + power > 40) {
            return Float.POSITIVE_INFINITY;
        }
        if (n + power <= -46) {
            return 0;
        }
        if (n <= 7 && power >= -10 && power <= 10) {
            float integer = (float) digitsValue(kept, 0, n);
            float scale = (float) POWERS_OF_TEN[power >= 0 ? power : -power];
            return power >= 0 ? integer * scale : integer / scale;
        }
        return exactValue(kept, n, power, FLOAT_PRECISION, FLOAT_MIN_EXPONENT);
    }

    /** The digits kept[start, end) as an integer; at most 18 of them. */
    private static long digitsValue(char[] kept, int start, int end) {
        long value = 0;
        for (int i = start; i < end; i++) {
            value = value * 10 + kept[i] - '0';
        }
        return value;
    }

    /** The digits times 10^power rounded to the precision, through a quotient of a few more bits. */
    private static double exactValue(char[] kept, int n, int power, int precision, int minExponent) {
        BigNatural value = new BigNatural(0);
        for (int i = 0; i < n; i += 9) {
            int end = Math.min(i + 9, n);
            value.multiplyByPowerOfTen(end - i).add(new BigNatural(digitsValue(kept, i, end)));
        }
        long quotient;
        int binaryExponent;
        boolean sticky;
        if (power >= 0) {
            value.multiplyByPowerOfTen(power);
            binaryExponent = Math.max(value.bitLength() - (precision + 3), 0);
            quotient = value.bitsFrom(binaryExponent);
            sticky = value.anyBitBelow(binaryExponent);
        } else {
            BigNatural divisor = new BigNatural(1).multiplyByPowerOfTen(-power);
            int shift = precision + 4 - value.bitLength() + divisor.bitLength();
            if (shift > 0) {
                value.shiftLeft(shift);
            } else {
                divisor.shiftLeft(-shift);
            }
            quotient = value.divide(divisor);
            sticky = !value.isZero();
            binaryExponent = -shift;
        }
        return round(quotient, binaryExponent, sticky, precision, minExponent);
    }

    /**
     * quotient * 2^binaryExponent (plus something below its last bit when
     * sticky) rounded to the precision, or to the subnormal grid of
     * 2^minExponent, halves to even.
     */
    private static double round(long quotient, int binaryExponent, boolean sticky, int precision, int minExponent) {
        int top = binaryExponent + 63 - Long.numberOfLeadingZeros(quotient);
        int last = Math.max(top - (precision - 1), minExponent);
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
