package java.lang;

/**
 * A natural number of any size, changed in place: the exact arithmetic
 * behind FloatingDecimal's doubles nearest to powers of ten, which
 * Math.log10 uses. java.math.BigInteger is the library's integer of any
 * size; this small one stays so that java.lang's core does not load and
 * initialise java.math (and its natives) for a logarithm. The words are
 * 32-bit, least significant first; the used ones end with a non-zero word.
 */
final class BigNatural {
    private static final long WORD = 0xffffffffL;

    private int[] words;
    private int used;

    BigNatural(long value) {
        words = new int[4];
        words[0] = (int) value;
        words[1] = (int) (value >>> 32);
        used = 2;
        trim();
    }

    private BigNatural(int[] words, int used) {
        this.words = words;
        this.used = used;
    }

    private BigNatural copy() {
        int[] copy = new int[words.length];
        System.arraycopy(words, 0, copy, 0, used);
        return new BigNatural(copy, used);
    }

    boolean isZero() {
        return used == 0;
    }

    int bitLength() {
        return used == 0 ? 0 : 32 * (used - 1) + 32 - Integer.numberOfLeadingZeros(words[used - 1]);
    }

    /** Multiplies by a factor in [1, 2^31). */
    private BigNatural multiply(int factor) {
        long carry = 0;
        for (int i = 0; i < used; i++) {
            long product = (words[i] & WORD) * factor + carry;
            words[i] = (int) product;
            carry = product >>> 32;
        }
        if (carry != 0) {
            room(used + 1);
            words[used++] = (int) carry;
        }
        return this;
    }

    /** Multiplies by 10^n, n at least 0. */
    BigNatural multiplyByPowerOfTen(int n) {
        for (; n >= 9; n -= 9) {
            multiply(1000000000);
        }
        for (; n > 0; n--) {
            multiply(10);
        }
        return this;
    }

    BigNatural shiftLeft(int bits) {
        if (used == 0 || bits == 0) {
            return this;
        }
        int wordShift = bits >>> 5;
        int bitShift = bits & 31;
        room(used + wordShift + 1);
        words[used + wordShift] = 0;
        for (int i = used - 1; i >= 0; i--) {
            int word = words[i];
            if (bitShift != 0) {
                words[i + wordShift + 1] |= word >>> (32 - bitShift);
            }
            words[i + wordShift] = word << bitShift;
        }
        for (int i = 0; i < wordShift; i++) {
            words[i] = 0;
        }
        used += wordShift + 1;
        trim();
        return this;
    }

    /** Subtracts a number that is at most this one. */
    private BigNatural subtract(BigNatural other) {
        long borrow = 0;
        for (int i = 0; i < used; i++) {
            long difference = (words[i] & WORD) - (i < other.used ? other.words[i] & WORD : 0) - borrow;
            words[i] = (int) difference;
            borrow = difference < 0 ? 1 : 0;
        }
        trim();
        return this;
    }

    private int compareTo(BigNatural other) {
        if (used != other.used) {
            return used < other.used ? -1 : 1;
        }
        for (int i = used - 1; i >= 0; i--) {
            if (words[i] != other.words[i]) {
                return (words[i] & WORD) < (other.words[i] & WORD) ? -1 : 1;
            }
        }
        return 0;
    }

    /**
     * Divides by the divisor when the quotient has at most 62 bits: answers
     * the quotient and keeps the remainder.
     */
    long divide(BigNatural divisor) {
        int shift = bitLength() - divisor.bitLength();
        if (shift < 0) {
            return 0;
        }
        BigNatural part = divisor.copy().shiftLeft(shift);
        long quotient = 0;
        for (; shift >= 0; shift--) {
            quotient <<= 1;
            if (compareTo(part) >= 0) {
                subtract(part);
                quotient |= 1;
            }
            part.shiftRightOne();
        }
        return quotient;
    }

    /** The bits from the given one on (at most 63 of them). */
    long bitsFrom(int from) {
        long bits = 0;
        for (int i = used * 32 - 1; i >= from; i--) {
            bits = bits << 1 | (words[i >>> 5] >>> (i & 31) & 1);
        }
        return bits;
    }

    /** Whether any bit below the given one is set. */
    boolean anyBitBelow(int bit) {
        for (int i = 0; i < used && 32 * i < bit; i++) {
            int wanted = bit - 32 * i >= 32 ? words[i] : words[i] & ((1 << (bit - 32 * i)) - 1);
            if (wanted != 0) {
                return true;
            }
        }
        return false;
    }

    private void shiftRightOne() {
        for (int i = 0; i < used; i++) {
            words[i] = words[i] >>> 1 | (i + 1 < used ? words[i + 1] << 31 : 0);
        }
        trim();
    }

    private void room(int length) {
        if (length > words.length) {
            int[] larger = new int[Math.max(length, 2 * words.length)];
            System.arraycopy(words, 0, larger, 0, used);
            words = larger;
        }
    }

    private void trim() {
        while (used > 0 && words[used - 1] == 0) {
            used--;
        }
    }
}
