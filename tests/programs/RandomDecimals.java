import java.math.BigInteger;

// Seeded random decimal texts read as doubles and floats: 3,000 texts of 16
// significant digits with exponents across the range of doubles (and past
// it), 3,000 of 9 digits across the range of floats, and the halfway points
// between 1,000 random pairs of adjacent floats written out exactly: at
// them, just above and just below. A generator of its own makes the texts,
// so every machine reads the same ones; a checksum of the texts and one of
// the bits of each block of 500 results show where a reading differs.
public class RandomDecimals {
    static final int BLOCK = 500;
    static long state = 0x2545f4914f6cdd1dL;
    static long textSum;
    static long bitSum;
    static int count;

    static int next(int bound) {
        state = state * 6364136223846793005L + 1442695040888963407L;
        return (int) ((state >>> 33) % bound);
    }

    /** Digits with a point at a random place or none, a random sign and an exponent in the range. */
    static String decimal(int digits, int minExponent, int maxExponent) {
        StringBuilder text = new StringBuilder(next(2) == 0 ? "-" : "");
        int point = next(digits + 1);
        for (int i = 0; i < digits; i++) {
            if (i == point) {
                text.append('.');
            }
            text.append((char) ((i == 0 ? '1' : '0') + next(i == 0 ? 9 : 10)));
        }
        return text.append(next(2) == 0 ? 'e' : 'E').append(minExponent + next(maxExponent - minExponent + 1)).toString();
    }

    /** Halfway between a random positive float and the next one up: digits and an exponent. */
    static String[] halfwayTexts() {
        float low = Float.intBitsToFloat(next(0x7f7fffff));
        float high = Float.intBitsToFloat(Float.floatToRawIntBits(low) + 1);
        long bits = Double.doubleToRawLongBits(((double) low + high) / 2);
        int shift = (int) (bits >>> 52) - 1075;
        BigInteger mantissa = BigInteger.valueOf(bits & 0xfffffffffffffL | 1L << 52);
        BigInteger digits = shift >= 0 ? mantissa.shiftLeft(shift) : mantissa.multiply(BigInteger.valueOf(5).pow(-shift));
        int scale = shift >= 0 ? 0 : -shift;
        return new String[] {digits + "e-" + scale, digits + "0000000001e-" + (scale + 10),
            digits.subtract(BigInteger.ONE) + "9999999999E-" + (scale + 10)};
    }

    static void add(String text, long bits, String what) {
        textSum = textSum * 31 + text.hashCode();
        bitSum = bitSum * 31 + bits;
        if (++count % BLOCK == 0) {
            System.out.println(what + " " + (count - BLOCK) + "-" + (count - 1) + " " + Long.toHexString(textSum) + " "
                + Long.toHexString(bitSum));
        }
    }

    public static void main(String[] args) {
        for (int i = 0; i < 3000; i++) {
            String text = decimal(16, -345, 312);
            add(text, Double.doubleToRawLongBits(Double.parseDouble(text)), "doubles");
        }
        for (int i = 0; i < 3000; i++) {
            String text = decimal(9, -55, 41);
            add(text, Float.floatToRawIntBits(Float.parseFloat(text)), "floats");
        }
        for (int i = 0; i < 1000; i++) {
            for (String text : halfwayTexts()) {
                add(text, Float.floatToRawIntBits(Float.parseFloat(text)), "halfway floats");
            }
        }
    }
}
