package java.math;

import ixo.math.PrimeTest3;

/**
 * Immutable integers of any size. A value that fits in an int is kept as
 * that int; a larger one as the words of its two's complement, least
 * significant first, without a redundant top word (so equal values have
 * equal words). Multiplication, division, the modular power and the
 * primality tests are the machine's natives; the rest is Java here. Values
 * hold at most 2^26 words (2^31 bits), as in the JDK.
 *
 * isProbablePrime answers from trial division by the primes below 256 and
 * Miller-Rabin rounds with the small primes as bases: deterministic, so a
 * composite that passes does so every time.
 */
public class BigInteger extends Number implements Comparable<BigInteger> {
    private static final long WORD = 0xffffffffL;
    private static final int MAX_WORDS = 1 << 26;
    private static final String TOO_LARGE = "BigInteger would overflow supported range";
    private static final String MODULUS_NOT_POSITIVE = "BigInteger: modulus not positive";
    /** The certainty of nextProbablePrime. */
    private static final int PRIME_CERTAINTY = 100;

    /**
     * Element v + CACHE_OFFSET holds v, for v from -100 to 255: valueOf's
     * cache, and the small primes of the primality natives.
     */
    private static final int CACHE_OFFSET = 100;
    private static final BigInteger[] SMALL_VALUES = new BigInteger[CACHE_OFFSET + 256];

    /** The digits of each radix that always fit in an int, and the radix to that power. */
    private static final int[] DIGITS_PER_INT = new int[Character.MAX_RADIX + 1];
    private static final int[] INT_RADIX = new int[Character.MAX_RADIX + 1];

    static {
        for (int i = 0; i < SMALL_VALUES.length; i++) {
            SMALL_VALUES[i] = new BigInteger(i - CACHE_OFFSET, (int[]) null);
        }
        for (int radix = Character.MIN_RADIX; radix <= Character.MAX_RADIX; radix++) {
            long power = radix;
            int digits = 1;
            for (; power * radix <= Integer.MAX_VALUE; digits++) {
                power *= radix;
            }
            DIGITS_PER_INT[radix] = digits;
            INT_RADIX[radix] = (int) power;
        }
    }

    public static final BigInteger ZERO = valueOf(0);
    public static final BigInteger ONE = valueOf(1);
    public static final BigInteger TWO = valueOf(2);
    public static final BigInteger TEN = valueOf(10);

    /**
     * While words is null, the value itself; else the number of words in use
     * (at least 2; the array may be longer). The primality natives read the
     * two fields by position, this one first.
     */
    private final int small;
    private final int[] words;

    private BigInteger(int small, int[] words) {
        this.small = small;
        this.words = words;
    }

    private BigInteger(BigInteger value) {
        this(value.small, value.words);
    }

    public BigInteger(String val) {
        this(val, 10);
    }

    /**
     * An optional sign, then digits of the radix (Character.digit), with the
     * JDK's rules and messages: the digits are read in groups of as many as
     * an int always holds, the first group shorter, and a bad digit is
     * reported with its group.
     */
    public BigInteger(String val, int radix) {
        this(parse(val, radix));
    }

    /** The big-endian two's complement bytes. */
    public BigInteger(byte[] val) {
        this(fromTwosComplement(val));
    }

    /** The sign (-1, 0 or 1) and the big-endian magnitude. */
    public BigInteger(int signum, byte[] magnitude) {
        this(withSign(signum, fromBytes(magnitude, false)));
    }

    public static BigInteger valueOf(long val) {
        if (val >= -CACHE_OFFSET && val < SMALL_VALUES.length - CACHE_OFFSET) {
            return SMALL_VALUES[(int) val + CACHE_OFFSET];
        }
        if ((int) val == val) {
            return new BigInteger((int) val, (int[]) null);
        }
        return new BigInteger(2, new int[] {(int) val, (int) (val >>> 32)});
    }

    public BigInteger add(BigInteger val) {
        if (words == null && val.words == null) {
            return valueOf((long) small + val.small);
        }
        int length = Math.max(count(), val.count()) + 1;
        int[] sum = new int[length];
        long carry = 0;
        for (int i = 0; i < length; i++) {
            long total = (word(i) & WORD) + (val.word(i) & WORD) + carry;
            sum[i] = (int) total;
            carry = total >>> 32;
        }
        return fromWords(sum, length);
    }

    public BigInteger subtract(BigInteger val) {
        return add(val.negate());
    }

    public BigInteger negate() {
        if (words == null) {
            return valueOf(-(long) small);
        }
        int length = small + 1;
        int[] negated = new int[length];
        long carry = 1;
        for (int i = 0; i < length; i++) {
            long total = (~word(i) & WORD) + carry;
            negated[i] = (int) total;
            carry = total >>> 32;
        }
        return fromWords(negated, length);
    }

    public BigInteger abs() {
        return signum() < 0 ? negate() : this;
    }

    public int signum() {
        return words == null ? Integer.signum(small) : words[small - 1] < 0 ? -1 : 1;
    }

    public BigInteger multiply(BigInteger val) {
        if (words == null && val.words == null) {
            return valueOf((long) small * val.small);
        }
        WordVector product = new WordVector();
        WordVector.operate(vector(), val.vector(), product, new WordVector(), WordVector.MULTIPLY);
        return fromVector(product);
    }

    public BigInteger divide(BigInteger val) {
        return divideAndRemainder(val)[0];
    }

    /** The remainder takes this value's sign. */
    public BigInteger remainder(BigInteger val) {
        return divideAndRemainder(val)[1];
    }

    /** The quotient, truncated toward zero, and the remainder, which takes this value's sign. */
    public BigInteger[] divideAndRemainder(BigInteger val) {
        if (val.signum() == 0) {
            throw new ArithmeticException("BigInteger divide by zero");
        }
        if (words == null && val.words == null) {
            long dividend = small;
            long divisor = val.small;
            return new BigInteger[] {valueOf(dividend / divisor), valueOf(dividend % divisor)};
        }
        WordVector quotient = new WordVector();
        WordVector remainder = new WordVector();
        WordVector.operate(vector(), val.vector(), quotient, remainder, WordVector.DIVIDE);
        return new BigInteger[] {fromVector(quotient), fromVector(remainder)};
    }

    /** The remainder in [0, m). */
    public BigInteger mod(BigInteger m) {
        requirePositiveModulus(m);
        BigInteger rest = remainder(m);
        return rest.signum() < 0 ? rest.add(m) : rest;
    }

    /** this ^ exponent mod m, in [0, m); a negative exponent takes the inverse's power. */
    public BigInteger modPow(BigInteger exponent, BigInteger m) {
        requirePositiveModulus(m);
        if (exponent.signum() < 0) {
            return modInverse(m).modPow(exponent.negate(), m);
        }
        if (m.equals(ONE)) {
            return ZERO;
        }
        BigInteger base = mod(m);
        WordVector power = new WordVector(base.copyWords(), base.count());
        WordVector.modPow(power, exponent.vector(), m.vector());
        return fromVector(power);
    }

    /** The x in [0, m) with this * x = 1 mod m, by the extended Euclidean algorithm. */
    public BigInteger modInverse(BigInteger m) {
        requirePositiveModulus(m);
        if (m.equals(ONE)) {
            return ZERO;
        }
        // Invariant: factor * this = rest mod m, and nextFactor * this = nextRest mod m.
        BigInteger rest = mod(m);
        BigInteger nextRest = m;
        BigInteger factor = ONE;
        BigInteger nextFactor = ZERO;
        while (nextRest.signum() != 0) {
            BigInteger[] step = rest.divideAndRemainder(nextRest);
            rest = nextRest;
            nextRest = step[1];
            BigInteger previous = factor;
            factor = nextFactor;
            nextFactor = previous.subtract(step[0].multiply(nextFactor));
        }
        if (!rest.equals(ONE)) {
            throw new ArithmeticException("BigInteger not invertible.");
        }
        return factor.mod(m);
    }

    /** The greatest common divisor of the magnitudes; 0 when both are 0. */
    public BigInteger gcd(BigInteger val) {
        BigInteger a = abs();
        BigInteger b = val.abs();
        while (b.signum() != 0) {
            BigInteger rest = a.remainder(b);
            a = b;
            b = rest;
        }
        return a;
    }

    public BigInteger pow(int exponent) {
        if (exponent < 0) {
            throw new ArithmeticException("Negative exponent");
        }
        BigInteger result = ONE;
        for (BigInteger power = this; exponent != 0; exponent >>>= 1) {
            if ((exponent & 1) != 0) {
                result = result.multiply(power);
            }
            if (exponent > 1) {
                power = power.multiply(power);
            }
        }
        return result;
    }

    /**
     * True when the value's magnitude is probably prime: 2 and the small
     * primes for sure; odd values above 256 that no small prime divides
     * after the Miller-Rabin rounds. A certainty of 0 or less answers true.
     */
    public boolean isProbablePrime(int certainty) {
        if (certainty <= 0) {
            return true;
        }
        BigInteger candidate = abs();
        if (candidate.equals(TWO)) {
            return true;
        }
        if (!candidate.testBit(0) || candidate.equals(ONE)) {
            return false;
        }
        int trial = PrimeTest3.bigIntTrialDivision_wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwxxxxxxxx(candidate,
                SMALL_VALUES);
        if (trial != 0) {
            return trial > 0;
        }
        BigInteger even = candidate.subtract(ONE);
        int twos = even.getLowestSetBit();
        return PrimeTest3.bigIntMillerRabin_tttttttttttttttttttttttttttttttttttttuuuuuuuuuuuuuuuuuuuuuu(candidate, even,
                even.shiftRight(twos), twos, candidate.bitLength(), SMALL_VALUES, certainty) == 1;
    }

    /** The first probable prime above this value, which must not be negative. */
    public BigInteger nextProbablePrime() {
        if (signum() < 0) {
            throw new ArithmeticException("start < 0: " + this);
        }
        BigInteger candidate = add(ONE);
        if (candidate.compareTo(TWO) <= 0) {
            return TWO;
        }
        if (!candidate.testBit(0)) {
            candidate = candidate.add(ONE);
        }
        while (!candidate.isProbablePrime(PRIME_CERTAINTY)) {
            candidate = candidate.add(TWO);
        }
        return candidate;
    }

    public BigInteger shiftLeft(int n) {
        return n >= 0 ? shiftedLeft(n) : shiftedRight(-(long) n);
    }

    /** Division by 2^n rounded toward negative infinity. */
    public BigInteger shiftRight(int n) {
        return n >= 0 ? shiftedRight(n) : shiftedLeft(-(long) n);
    }

    public boolean testBit(int n) {
        if (n < 0) {
            throw new ArithmeticException("Negative bit address");
        }
        return (word(n >>> 5) >>> (n & 31) & 1) != 0;
    }

    /** The index of the lowest set bit; -1 for 0. */
    public int getLowestSetBit() {
        if (signum() == 0) {
            return -1;
        }
        int i = 0;
        while (word(i) == 0) {
            i++;
        }
        return 32 * i + Integer.numberOfTrailingZeros(word(i));
    }

    /** The bits of the two's complement without its sign bit. */
    public int bitLength() {
        int top = word(count() - 1);
        return 32 * (count() - 1) + 32 - Integer.numberOfLeadingZeros(top < 0 ? ~top : top);
    }

    /** The shortest big-endian two's complement bytes of the value. */
    public byte[] toByteArray() {
        int length = bitLength() / 8 + 1;
        byte[] bytes = new byte[length];
        for (int i = 0; i < length; i++) {
            bytes[length - 1 - i] = (byte) (word(i >>> 2) >>> (8 * (i & 3)));
        }
        return bytes;
    }

    public int compareTo(BigInteger val) {
        if (words == null && val.words == null) {
            return small < val.small ? -1 : small == val.small ? 0 : 1;
        }
        int sign = signum();
        int otherSign = val.signum();
        if (sign != otherSign) {
            return sign < otherSign ? -1 : 1;
        }
        // Without redundant words, more words mean a larger magnitude.
        if (count() != val.count()) {
            return (count() < val.count()) == (sign > 0) ? -1 : 1;
        }
        for (int i = count() - 1; i >= 0; i--) {
            int compared = Integer.compareUnsigned(word(i), val.word(i));
            if (compared != 0) {
                return compared;
            }
        }
        return 0;
    }

    public boolean equals(Object x) {
        return x instanceof BigInteger && compareTo((BigInteger) x) == 0;
    }

    /** The JDK's hash: over the big-endian magnitude words, times the sign. */
    public int hashCode() {
        BigInteger magnitude = abs();
        int top = magnitude.count() - 1;
        if (top > 0 && magnitude.word(top) == 0) {
            top--;
        }
        int hash = 0;
        for (int i = top; i >= 0; i--) {
            hash = 31 * hash + magnitude.word(i);
        }
        return hash * signum();
    }

    public BigInteger min(BigInteger val) {
        return compareTo(val) <= 0 ? this : val;
    }

    public BigInteger max(BigInteger val) {
        return compareTo(val) >= 0 ? this : val;
    }

    public String toString() {
        return toString(10);
    }

    /** Digits of the radix (10 when it is out of range) after a '-' for a negative value. */
    public String toString(int radix) {
        if (radix < Character.MIN_RADIX || radix > Character.MAX_RADIX) {
            radix = 10;
        }
        if (words == null) {
            return Integer.toString(small, radix);
        }
        // Chunks of DIGITS_PER_INT digits, lowest first, by division by INT_RADIX;
        // each chunk takes at least 25 bits.
        BigInteger magnitude = abs();
        WordVector rest = new WordVector(magnitude.copyWords(), magnitude.count());
        WordVector divisor = new WordVector(new int[] {INT_RADIX[radix]}, 1);
        WordVector chunk = new WordVector();
        int[] chunks = new int[bitLength() / 25 + 1];
        int count = 0;
        while (rest.used > 1 || rest.words[0] != 0) {
            WordVector.operate(rest, divisor, rest, chunk, WordVector.DIVIDE);
            chunks[count++] = chunk.words[0];
        }
        StringBuilder text = new StringBuilder(count * DIGITS_PER_INT[radix] + 1);
        if (signum() < 0) {
            text.append('-');
        }
        text.append(Integer.toString(chunks[count - 1], radix));
        for (int i = count - 2; i >= 0; i--) {
            String digits = Integer.toString(chunks[i], radix);
            for (int zeros = DIGITS_PER_INT[radix] - digits.length(); zeros > 0; zeros--) {
                text.append('0');
            }
            text.append(digits);
        }
        return text.toString();
    }

    public int intValue() {
        return word(0);
    }

    public long longValue() {
        return (word(0) & WORD) | (long) word(1) << 32;
    }

    /** Rounded to the nearest float, halves to even; an infinity beyond the range. */
    public float floatValue() {
        if (bitLength() < 64) {
            return (float) longValue();
        }
        return bitLength() > 128 ? signum() * Float.POSITIVE_INFINITY : (float) rounded(24);
    }

    /** Rounded to the nearest double, halves to even; an infinity beyond the range. */
    public double doubleValue() {
        if (bitLength() < 64) {
            return (double) longValue();
        }
        return bitLength() > 1024 ? signum() * Double.POSITIVE_INFINITY : rounded(53);
    }

    public int intValueExact() {
        if (words != null) {
            throw new ArithmeticException("BigInteger out of int range");
        }
        return small;
    }

    public long longValueExact() {
        if (bitLength() > 63) {
            throw new ArithmeticException("BigInteger out of long range");
        }
        return longValue();
    }

    /**
     * The value rounded to `precision` bits, halves to even, as a double:
     * exact, as the rounded magnitude has at most 53 bits. For values of 64
     * bits or more.
     */
    private double rounded(int precision) {
        BigInteger magnitude = abs();
        // The top bits and one more, which decides with the bits below it.
        int shift = magnitude.bitLength() - precision - 1;
        long top = magnitude.shiftRight(shift).longValue();
        long kept = top >>> 1;
        if ((top & 1) != 0 && ((kept & 1) != 0 || magnitude.getLowestSetBit() < shift)) {
            kept++;
        }
        double result = Math.scalb((double) kept, shift + 1);
        return signum() < 0 ? -result : result;
    }

    // ---- Words ----

    private int count() {
        return words == null ? 1 : small;
    }

    /** Word i of the two's complement; beyond the top word, copies of the sign. */
    private int word(long i) {
        if (words == null) {
            return i == 0 ? small : small >> 31;
        }
        return i < small ? words[(int) i] : words[small - 1] >> 31;
    }

    private int[] copyWords() {
        int[] copy = new int[count()];
        for (int i = 0; i < copy.length; i++) {
            copy[i] = word(i);
        }
        return copy;
    }

    /** A vector over the words, for the natives to read. */
    private WordVector vector() {
        return words == null ? new WordVector(new int[] {small}, 1) : new WordVector(words, small);
    }

    /** The value of words[0 .. length), any redundant top words dropped. */
    private static BigInteger fromWords(int[] words, int length) {
        while (length > 1 && words[length - 1] == words[length - 2] >> 31) {
            length--;
        }
        if (length > MAX_WORDS) {
            throw new ArithmeticException(TOO_LARGE);
        }
        return length == 1 ? valueOf(words[0]) : new BigInteger(length, words);
    }

    private static BigInteger fromVector(WordVector vector) {
        return vector.used == 0 ? ZERO : fromWords(vector.words, vector.used);
    }

    /** The 32 bits from bit `start` up: zeros below bit 0, the sign beyond the words. */
    private int bitsAt(long start) {
        long index = start >> 5;
        int offset = (int) (start & 31);
        int low = index < 0 ? 0 : word(index);
        if (offset == 0) {
            return low;
        }
        int high = index + 1 < 0 ? 0 : word(index + 1);
        return low >>> offset | high << (32 - offset);
    }

    private BigInteger shiftedLeft(long n) {
        if (n == 0 || signum() == 0) {
            return this;
        }
        long length = count() + (n >>> 5) + 1;
        if (length > MAX_WORDS + 1) {
            throw new ArithmeticException(TOO_LARGE);
        }
        int[] shifted = new int[(int) length];
        for (int i = 0; i < shifted.length; i++) {
            shifted[i] = bitsAt(32L * i - n);
        }
        return fromWords(shifted, shifted.length);
    }

    private BigInteger shiftedRight(long n) {
        if (n == 0 || signum() == 0) {
            return this;
        }
        int[] shifted = new int[(int) Math.max(count() - (n >>> 5), 1)];
        for (int i = 0; i < shifted.length; i++) {
            shifted[i] = bitsAt(32L * i + n);
        }
        return fromWords(shifted, shifted.length);
    }

    // ---- Construction ----

    private static BigInteger parse(String val, int radix) {
        int length = val.length();
        if (radix < Character.MIN_RADIX || radix > Character.MAX_RADIX) {
            throw new NumberFormatException("Radix out of range");
        }
        if (length == 0) {
            throw new NumberFormatException("Zero length BigInteger");
        }
        int cursor = 0;
        int minus = val.lastIndexOf('-');
        int plus = val.lastIndexOf('+');
        if (minus > 0 || plus > 0 || (minus == 0 && plus >= 0)) {
            throw new NumberFormatException("Illegal embedded sign character");
        }
        if (minus == 0 || plus == 0) {
            cursor = 1;
        }
        if (cursor == length) {
            throw new NumberFormatException("Zero length BigInteger");
        }
        while (cursor < length && Character.digit(val.charAt(cursor), radix) == 0) {
            cursor++;
        }
        int digits = length - cursor;
        // A magnitude, least significant word first, with room for the
        // digits at the bits of the largest digit.
        int bitsPerDigit = 32 - Integer.numberOfLeadingZeros(radix - 1);
        int[] magnitude = new int[(int) ((long) digits * bitsPerDigit / 32 + 2)];
        int used = 0;
        int group = digits % DIGITS_PER_INT[radix];
        for (group = group == 0 ? DIGITS_PER_INT[radix] : group; cursor < length; group = DIGITS_PER_INT[radix]) {
            used = multiplyAdd(magnitude, used, INT_RADIX[radix], groupValue(val, cursor, cursor + group, radix));
            cursor += group;
        }
        return withSign(minus == 0 ? -1 : 1, fromWords(magnitude, magnitude.length));
    }

    /** The digits from start to end, fewer than overflow an int. */
    private static int groupValue(String val, int start, int end, int radix) {
        int value = 0;
        for (int i = start; i < end; i++) {
            int digit = Character.digit(val.charAt(i), radix);
            if (digit < 0) {
                throw new NumberFormatException("For input string: \"" + val.substring(start, end) + "\""
                        + (radix == 10 ? "" : " under radix " + radix));
            }
            value = value * radix + digit;
        }
        return value;
    }

    /** magnitude[0 .. used) := magnitude * factor + addend, factor and addend not negative; the new used. */
    private static int multiplyAdd(int[] magnitude, int used, int factor, int addend) {
        long carry = addend;
        for (int i = 0; i < used; i++) {
            long product = (magnitude[i] & WORD) * factor + carry;
            magnitude[i] = (int) product;
            carry = product >>> 32;
        }
        if (carry != 0) {
            magnitude[used++] = (int) carry;
        }
        return used;
    }

    private static BigInteger fromTwosComplement(byte[] bytes) {
        if (bytes.length == 0) {
            throw new NumberFormatException("Zero length BigInteger");
        }
        return fromBytes(bytes, bytes[0] < 0);
    }

    /** The big-endian bytes as a two's complement, the bytes above them all ones when negative. */
    private static BigInteger fromBytes(byte[] bytes, boolean negative) {
        int[] words = new int[bytes.length / 4 + 1];
        for (int i = 0; i < 4 * words.length; i++) {
            int b = i < bytes.length ? bytes[bytes.length - 1 - i] & 0xff : negative ? 0xff : 0;
            words[i >>> 2] |= b << (8 * (i & 3));
        }
        return fromWords(words, words.length);
    }

    /** The magnitude, which is not negative, with the sign (-1, 0 or 1). */
    private static BigInteger withSign(int signum, BigInteger magnitude) {
        if (signum < -1 || signum > 1) {
            throw new NumberFormatException("Invalid signum value");
        }
        if (signum == 0 && magnitude.signum() != 0) {
            throw new NumberFormatException("signum-magnitude mismatch");
        }
        return signum < 0 ? magnitude.negate() : magnitude;
    }

    private static void requirePositiveModulus(BigInteger m) {
        if (m.signum() <= 0) {
            throw new ArithmeticException(MODULUS_NOT_POSITIVE);
        }
    }
}
