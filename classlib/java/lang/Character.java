package java.lang;

/**
 * A char as an object. The machine reads and writes the value as the first
 * field. The classification and case mapping here are exact for Latin-1,
 * Latin Extended-A, the modern Greek letters and Cyrillic; they know the
 * letters of a few more scripts. Other chars count as no letters and have
 * no case. Digits are the Unicode decimal digits of every script, as
 * isDigit and digit read them on the Java platform.
 */
public final class Character implements java.io.Serializable, Comparable<Character> {
    /** The Class of the primitive type char. */
    public static final Class<Character> TYPE = (Class<Character>) Class.forPrimitive('C');

    public static final int MIN_RADIX = 2;
    public static final int MAX_RADIX = 36;
    public static final char MIN_VALUE = '\u0000';
    public static final char MAX_VALUE = '\uffff';
    public static final char MIN_HIGH_SURROGATE = '\ud800';
    public static final char MAX_HIGH_SURROGATE = '\udbff';
    public static final char MIN_LOW_SURROGATE = '\udc00';
    public static final char MAX_LOW_SURROGATE = '\udfff';
    public static final char MIN_SURROGATE = MIN_HIGH_SURROGATE;
    public static final char MAX_SURROGATE = MAX_LOW_SURROGATE;
    public static final int MIN_SUPPLEMENTARY_CODE_POINT = 0x010000;
    public static final int MIN_CODE_POINT = 0x000000;
    public static final int MAX_CODE_POINT = 0x10ffff;
    public static final int SIZE = 16;
    public static final int BYTES = 2;

    /**
     * The zero of each run of ten Unicode decimal digits (general category
     * Nd) outside ASCII, ascending: every such digit lies in one of these
     * runs, with its distance from the zero as its value.
     */
    private static final int[] DIGIT_ZEROS = {
        0x0660, 0x06f0, 0x07c0, 0x0966, 0x09e6, 0x0a66, 0x0ae6, 0x0b66, 0x0be6, 0x0c66, 0x0ce6, 0x0d66, 0x0de6,
        0x0e50, 0x0ed0, 0x0f20, 0x1040, 0x1090, 0x17e0, 0x1810, 0x1946, 0x19d0, 0x1a80, 0x1a90, 0x1b50, 0x1bb0,
        0x1c40, 0x1c50, 0xa620, 0xa8d0, 0xa900, 0xa9d0, 0xa9f0, 0xaa50, 0xabf0, 0xff10, 0x104a0, 0x10d30,
        0x11066, 0x110f0, 0x11136, 0x111d0, 0x112f0, 0x11450, 0x114d0, 0x11650, 0x116c0, 0x11730, 0x118e0,
        0x11950, 0x11c50, 0x11d50, 0x11da0, 0x16a60, 0x16b50, 0x1d7ce, 0x1d7d8, 0x1d7e2, 0x1d7ec, 0x1d7f6,
        0x1e140, 0x1e2f0, 0x1e950, 0x1fbf0,
    };

    /** Pairs of first and last char of letter runs above Latin-1. */
    private static final int[] LETTER_RANGES = {
        0x0100, 0x024f, 0x0370, 0x03ff, 0x0400, 0x0481, 0x048a, 0x052f, 0x05d0, 0x05ea, 0x0620, 0x064a,
        0x066e, 0x066f, 0x0671, 0x06d3, 0x0904, 0x0939, 0x0e01, 0x0e30, 0x3041, 0x3096, 0x30a1, 0x30fa,
        0x4e00, 0x9fff, 0xac00, 0xd7a3, 0xff21, 0xff3a, 0xff41, 0xff5a,
    };

    /** Chars of the Greek block that are no letters: signs and unassigned points. */
    private static final String GREEK_NON_LETTERS = "\u0375\u0378\u0379\u037e\u0380\u0381\u0382\u0383\u0384\u0385"
            + "\u0387\u038b\u038d\u03a2\u03f6";

    /** Format chars, which identifiers may contain and ignore. */
    private static final String FORMAT_CHARS = "\u00ad\u200b\u200c\u200d\u200e\u200f\u202a\u202b\u202c\u202d"
            + "\u202e\u2060\u2061\u2062\u2063\u2064\ufeff";

    /** Upper-case Greek letters with accents or dialytika and their lower case, in pairs. */
    private static final String GREEK_ACCENTED = "\u0386\u03ac\u0388\u03ad\u0389\u03ae\u038a\u03af\u038c\u03cc"
            + "\u038e\u03cd\u038f\u03ce\u03aa\u03ca\u03ab\u03cb";

    private static final Character[] CACHE = new Character[128];

    static {
        for (int i = 0; i < CACHE.length; i++) {
            CACHE[i] = new Character((char) i);
        }
    }

    private final char value;

    public Character(char value) {
        this.value = value;
    }

    public char charValue() {
        return value;
    }

    public static Character valueOf(char value) {
        return value < CACHE.length ? CACHE[value] : new Character(value);
    }

    public int hashCode() {
        return value;
    }

    public static int hashCode(char value) {
        return value;
    }

    public boolean equals(Object other) {
        return other instanceof Character && ((Character) other).value == value;
    }

    public int compareTo(Character other) {
        return value - other.value;
    }

    public static int compare(char x, char y) {
        return x - y;
    }

    public String toString() {
        return String.valueOf(value);
    }

    public static String toString(char c) {
        return String.valueOf(c);
    }

    public static boolean isDigit(char c) {
        return isDigit((int) c);
    }

    public static boolean isDigit(int codePoint) {
        return decimalValue(codePoint) >= 0;
    }

    public static boolean isLetter(char c) {
        return isLetter((int) c);
    }

    public static boolean isLetter(int codePoint) {
        if (codePoint < 0x100) {
            return (codePoint | 0x20) >= 'a' && (codePoint | 0x20) <= 'z' || codePoint == 0xaa || codePoint == 0xb5
                    || codePoint == 0xba || codePoint >= 0xc0 && codePoint != 0xd7 && codePoint != 0xf7;
        }
        for (int i = 0; i < LETTER_RANGES.length; i += 2) {
            if (codePoint >= LETTER_RANGES[i] && codePoint <= LETTER_RANGES[i + 1]) {
                return GREEK_NON_LETTERS.indexOf(codePoint) < 0;
            }
        }
        return false;
    }

    public static boolean isLetterOrDigit(char c) {
        return isLetterOrDigit((int) c);
    }

    public static boolean isLetterOrDigit(int codePoint) {
        return isLetter(codePoint) || isDigit(codePoint);
    }

    public static boolean isAlphabetic(int codePoint) {
        return isLetter(codePoint);
    }

    public static boolean isUpperCase(char c) {
        return isUpperCase((int) c);
    }

    public static boolean isUpperCase(int codePoint) {
        return toLowerCase(codePoint) != codePoint;
    }

    public static boolean isLowerCase(char c) {
        return isLowerCase((int) c);
    }

    /** Chars with an upper case, plus the lower-case letters without one. */
    public static boolean isLowerCase(int codePoint) {
        return toUpperCase(codePoint) != codePoint || codePoint == 0xaa || codePoint == 0xba || codePoint == 0xdf
                || codePoint == 0x138 || codePoint == 0x149 || codePoint == 0x390 || codePoint == 0x3b0;
    }

    /** Unicode white space but the no-break spaces, and the controls tab to carriage return and 0x1c to 0x1f. */
    public static boolean isWhitespace(char c) {
        return isWhitespace((int) c);
    }

    public static boolean isWhitespace(int codePoint) {
        if (codePoint <= ' ') {
            return codePoint == ' ' || codePoint >= '\t' && codePoint <= '\r' || codePoint >= 0x1c;
        }
        return isSpaceChar(codePoint) && codePoint != 0xa0 && codePoint != 0x2007 && codePoint != 0x202f;
    }

    public static boolean isSpaceChar(char c) {
        return isSpaceChar((int) c);
    }

    public static boolean isSpaceChar(int codePoint) {
        return codePoint == ' ' || codePoint == 0xa0 || codePoint == 0x1680
                || codePoint >= 0x2000 && codePoint <= 0x200a
                || codePoint == 0x2028 || codePoint == 0x2029 || codePoint == 0x202f || codePoint == 0x205f
                || codePoint == 0x3000;
    }

    public static boolean isISOControl(char c) {
        return isISOControl((int) c);
    }

    public static boolean isISOControl(int codePoint) {
        return codePoint >= 0 && codePoint <= 0x1f || codePoint >= 0x7f && codePoint <= 0x9f;
    }

    public static boolean isJavaIdentifierStart(char c) {
        return isJavaIdentifierStart((int) c);
    }

    /** Letters, '_' and the Latin-1 currency signs. */
    public static boolean isJavaIdentifierStart(int codePoint) {
        return isLetter(codePoint) || codePoint == '_' || codePoint == '$' || codePoint >= 0xa2 && codePoint <= 0xa5;
    }

    public static boolean isJavaIdentifierPart(char c) {
        return isJavaIdentifierPart((int) c);
    }

    /** Identifier starts, digits and the controls that identifiers ignore. */
    public static boolean isJavaIdentifierPart(int codePoint) {
        return isJavaIdentifierStart(codePoint) || isDigit(codePoint) || codePoint >= 0 && codePoint <= 8
                || codePoint >= 0xe && codePoint <= 0x1b || codePoint >= 0x7f && codePoint <= 0x9f
                || FORMAT_CHARS.indexOf(codePoint) >= 0;
    }

    public static char toUpperCase(char c) {
        return (char) toUpperCase((int) c);
    }

    public static int toUpperCase(int codePoint) {
        if (codePoint < 0x80) {
            return codePoint >= 'a' && codePoint <= 'z' ? codePoint - 0x20 : codePoint;
        }
        if (codePoint < 0x100) {
            if (codePoint == 0xb5) {
                return 0x39c;
            }
            if (codePoint == 0xff) {
                return 0x178;
            }
            return codePoint >= 0xe0 && codePoint != 0xf7 ? codePoint - 0x20 : codePoint;
        }
        if (codePoint == 0x131) {
            return 'I';
        }
        if (codePoint == 0x17f) {
            return 'S';
        }
        if (codePoint == 0x3c2) {
            return 0x3a3;
        }
        int offset = caseRun(codePoint);
        return offset < 0 ? codePoint + offset : codePoint;
    }

    public static char toLowerCase(char c) {
        return (char) toLowerCase((int) c);
    }

    public static int toLowerCase(int codePoint) {
        if (codePoint < 0x80) {
            return codePoint >= 'A' && codePoint <= 'Z' ? codePoint + 0x20 : codePoint;
        }
        if (codePoint < 0x100) {
            return codePoint >= 0xc0 && codePoint <= 0xde && codePoint != 0xd7 ? codePoint + 0x20 : codePoint;
        }
        if (codePoint == 0x130) {
            return 'i';
        }
        if (codePoint == 0x178) {
            return 0xff;
        }
        int offset = caseRun(codePoint);
        return offset > 0 ? codePoint + offset : codePoint;
    }

    /**
     * For a char above Latin-1 with a case partner: the offset from the
     * upper-case char to its lower case (positive) for an upper-case char,
     * or minus that offset for a lower-case char; 0 for chars without case.
     */
    private static int caseRun(int c) {
        if (c >= 0x100 && c <= 0x17f) {
            // Pairs of upper and lower case, which change parity at 0x139 and at 0x179.
            boolean upperEven = c < 0x139 || c >= 0x14a && c < 0x179;
            if (c == 0x138 || c == 0x149 || c == 0x130 || c == 0x131 || c == 0x178 || c == 0x17f) {
                return 0;
            }
            boolean even = (c & 1) == 0;
            return even == upperEven ? 1 : -1;
        }
        int accented = GREEK_ACCENTED.indexOf(c);
        if (accented >= 0) {
            int partner = (accented & 1) == 0 ? accented + 1 : accented - 1;
            return GREEK_ACCENTED.charAt(partner) - c;
        }
        if (c >= 0x391 && c <= 0x3a9 && c != 0x3a2) {
            return 0x20;
        }
        if (c >= 0x3b1 && c <= 0x3c9 && c != 0x3c2) {
            return -0x20;
        }
        if (c >= 0x410 && c <= 0x42f) {
            return 0x20;
        }
        if (c >= 0x430 && c <= 0x44f) {
            return -0x20;
        }
        if (c >= 0x400 && c <= 0x40f) {
            return 0x50;
        }
        if (c >= 0x450 && c <= 0x45f) {
            return -0x50;
        }
        if (c >= 0x460 && c <= 0x481 || c >= 0x48a && c <= 0x4bf || c >= 0x4d0 && c <= 0x52f) {
            // Pairs of upper and lower case, the upper one even.
            return (c & 1) == 0 ? 1 : -1;
        }
        if (c >= 0x4c1 && c <= 0x4ce) {
            return (c & 1) == 1 ? 1 : -1;
        }
        if (c == 0x4c0) {
            return 0x4cf - 0x4c0;
        }
        if (c == 0x4cf) {
            return 0x4c0 - 0x4cf;
        }
        if (c >= 0xff21 && c <= 0xff3a) {
            return 0x20;
        }
        if (c >= 0xff41 && c <= 0xff5a) {
            return -0x20;
        }
        return 0;
    }

    /** The value of the char as a digit in the radix, or -1. */
    public static int digit(char c, int radix) {
        return digit((int) c, radix);
    }

    public static int digit(int codePoint, int radix) {
        if (radix < MIN_RADIX || radix > MAX_RADIX) {
            return -1;
        }
        int value = numericValue(codePoint);
        return value < radix ? value : -1;
    }

    /**
     * Digits give their value and the Latin letters 10 to 35; of the other
     * Latin-1 chars, the superscript digits give theirs and the fractions -2;
     * -1 for anything else.
     */
    public static int getNumericValue(char c) {
        return getNumericValue((int) c);
    }

    public static int getNumericValue(int codePoint) {
        switch (codePoint) {
            case 0xb2:
                return 2;
            case 0xb3:
                return 3;
            case 0xb9:
                return 1;
            case 0xbc:
            case 0xbd:
            case 0xbe:
                return -2;
            default:
                return numericValue(codePoint);
        }
    }

    public static char forDigit(int digit, int radix) {
        if (digit < 0 || digit >= radix || radix < MIN_RADIX || radix > MAX_RADIX) {
            return '\0';
        }
        return (char) (digit < 10 ? '0' + digit : 'a' + digit - 10);
    }

    public static boolean isHighSurrogate(char c) {
        return c >= MIN_HIGH_SURROGATE && c <= MAX_HIGH_SURROGATE;
    }

    public static boolean isLowSurrogate(char c) {
        return c >= MIN_LOW_SURROGATE && c <= MAX_LOW_SURROGATE;
    }

    public static boolean isSurrogate(char c) {
        return c >= MIN_SURROGATE && c <= MAX_SURROGATE;
    }

    public static boolean isSurrogatePair(char high, char low) {
        return isHighSurrogate(high) && isLowSurrogate(low);
    }

    public static boolean isValidCodePoint(int codePoint) {
        return codePoint >= MIN_CODE_POINT && codePoint <= MAX_CODE_POINT;
    }

    public static boolean isBmpCodePoint(int codePoint) {
        return codePoint >>> 16 == 0;
    }

    public static boolean isSupplementaryCodePoint(int codePoint) {
        return codePoint >= MIN_SUPPLEMENTARY_CODE_POINT && codePoint <= MAX_CODE_POINT;
    }

    public static int charCount(int codePoint) {
        return codePoint >= MIN_SUPPLEMENTARY_CODE_POINT ? 2 : 1;
    }

    public static int toCodePoint(char high, char low) {
        return (high - MIN_HIGH_SURROGATE << 10) + (low - MIN_LOW_SURROGATE) + MIN_SUPPLEMENTARY_CODE_POINT;
    }

    public static char highSurrogate(int codePoint) {
        return (char) ((codePoint >>> 10) + (MIN_HIGH_SURROGATE - (MIN_SUPPLEMENTARY_CODE_POINT >>> 10)));
    }

    public static char lowSurrogate(int codePoint) {
        return (char) ((codePoint & 0x3ff) + MIN_LOW_SURROGATE);
    }

    public static char[] toChars(int codePoint) {
        if (isBmpCodePoint(codePoint)) {
            return new char[] {(char) codePoint};
        }
        if (!isValidCodePoint(codePoint)) {
            throw new IllegalArgumentException("Not a valid Unicode code point: 0x"
                    + Integer.toHexString(codePoint).toUpperCase());
        }
        return new char[] {highSurrogate(codePoint), lowSurrogate(codePoint)};
    }

    public static String toString(int codePoint) {
        return new String(toChars(codePoint), true);
    }

    public static char reverseBytes(char c) {
        return (char) (c << 8 | c >>> 8);
    }

    /** The value of a Unicode decimal digit, or -1. */
    private static int decimalValue(int c) {
        if (c >= '0' && c <= '9') {
            return c - '0';
        }
        if (c < DIGIT_ZEROS[0]) {
            return -1;
        }
        // The last zero at or below c.
        int low = 0;
        int high = DIGIT_ZEROS.length - 1;
        while (low < high) {
            int middle = (low + high + 1) >>> 1;
            if (DIGIT_ZEROS[middle] <= c) {
                low = middle;
            } else {
                high = middle - 1;
            }
        }
        int value = c - DIGIT_ZEROS[low];
        return value < 10 ? value : -1;
    }

    private static int numericValue(int c) {
        int letter = c >= 0xff21 && c <= 0xff5a ? c - 0xff21 + 'A' : c;
        if ((letter | 0x20) >= 'a' && (letter | 0x20) <= 'z') {
            return (letter | 0x20) - 'a' + 10;
        }
        return decimalValue(c);
    }
}
