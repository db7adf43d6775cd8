package java.lang;

import ixo.text.Regions_T;
import java.io.UnsupportedEncodingException;

/**
 * An immutable sequence of UTF-16 characters. The machine reads the fields
 * by position: the first holds the characters (the length is the array's
 * length), the second is 1 for an interned String. Case mapping covers
 * Latin-1 and the common alphabets of Character; byte conversions know
 * UTF-8 (the default), ISO-8859-1 and US-ASCII. Comparisons, region matches
 * and char searches are natives of the machine.
 */
public final class String implements java.io.Serializable, Comparable<String>, CharSequence {
    private static final int UTF_8 = 0;
    private static final int ISO_8859_1 = 1;
    private static final int US_ASCII = 2;
    private static final char REPLACEMENT = '\ufffd';
    /** The region-match native's flag: the other String must match all of this one from the offset. */
    private static final int WHOLE_REMAINDER = 2;

    private final char[] value;
    private int interned;

    public String() {
        value = new char[0];
    }

    public String(String original) {
        value = original.value;
    }

    public String(char[] chars) {
        this(chars, 0, chars.length);
    }

    public String(char[] chars, int offset, int count) {
        if (offset < 0 || count < 0 || offset > chars.length - count) {
            throw new StringIndexOutOfBoundsException("offset " + offset + ", count " + count + ", length "
                    + chars.length);
        }
        value = new char[count];
        System.arraycopy(chars, offset, value, 0, count);
    }

    public String(byte[] bytes) {
        this(bytes, 0, bytes.length);
    }

    public String(byte[] bytes, int offset, int length) {
        value = decode(bytes, offset, length, UTF_8);
    }

    public String(byte[] bytes, String charsetName) throws UnsupportedEncodingException {
        this(bytes, 0, bytes.length, charsetName);
    }

    public String(byte[] bytes, int offset, int length, String charsetName) throws UnsupportedEncodingException {
        value = decode(bytes, offset, length, charset(charsetName));
    }

    public String(StringBuffer buffer) {
        value = buffer.toString().value;
    }

    public String(StringBuilder builder) {
        value = builder.toString().value;
    }

    /** Takes the array itself, which nobody else may change afterwards. */
    String(char[] chars, boolean shared) {
        value = chars;
    }

    public int length() {
        return value.length;
    }

    public boolean isEmpty() {
        return value.length == 0;
    }

    public char charAt(int index) {
        if (index < 0 || index >= value.length) {
            throw new StringIndexOutOfBoundsException(index);
        }
        return value[index];
    }

    public int codePointAt(int index) {
        char high = charAt(index);
        if (Character.isHighSurrogate(high) && index + 1 < value.length && Character.isLowSurrogate(value[index + 1])) {
            return Character.toCodePoint(high, value[index + 1]);
        }
        return high;
    }

    public int codePointCount(int begin, int end) {
        checkRange(begin, end);
        int count = end - begin;
        for (int i = begin; i + 1 < end; i++) {
            if (Character.isHighSurrogate(value[i]) && Character.isLowSurrogate(value[i + 1])) {
                count--;
                i++;
            }
        }
        return count;
    }

    /** Copies the characters from begin to end into destination from offset on. */
    public void getChars(int begin, int end, char[] destination, int offset) {
        checkRange(begin, end);
        System.arraycopy(value, begin, destination, offset, end - begin);
    }

    public char[] toCharArray() {
        char[] copy = new char[value.length];
        System.arraycopy(value, 0, copy, 0, value.length);
        return copy;
    }

    /** The characters in UTF-8. */
    public byte[] getBytes() {
        return encode(UTF_8);
    }

    public byte[] getBytes(String charsetName) throws UnsupportedEncodingException {
        return encode(charset(charsetName));
    }

    public boolean equals(Object other) {
        return other instanceof String && equals((String) other, 0, WHOLE_REMAINDER);
    }

    public boolean contentEquals(CharSequence text) {
        if (text.length() != value.length) {
            return false;
        }
        for (int i = 0; i < value.length; i++) {
            if (text.charAt(i) != value[i]) {
                return false;
            }
        }
        return true;
    }

    public boolean contentEquals(StringBuffer buffer) {
        return contentEquals((CharSequence) buffer);
    }

    public boolean equalsIgnoreCase(String other) {
        return other != null && other.value.length == value.length && regionMatches(true, 0, other, 0, value.length);
    }

    public int compareTo(String other) {
        int common = Math.min(value.length, other.value.length);
        for (int i = 0; i < common; i++) {
            if (value[i] != other.value[i]) {
                return value[i] - other.value[i];
            }
        }
        return value.length - other.value.length;
    }

    public int compareToIgnoreCase(String other) {
        int common = Math.min(value.length, other.value.length);
        for (int i = 0; i < common; i++) {
            int difference = foldCase(value[i]) - foldCase(other.value[i]);
            if (difference != 0) {
                return difference;
            }
        }
        return value.length - other.value.length;
    }

    public boolean regionMatches(int offset, String other, int otherOffset, int length) {
        return regionMatches(false, offset, other, otherOffset, length);
    }

    public boolean regionMatches(boolean ignoreCase, int offset, String other, int otherOffset, int length) {
        if (offset < 0 || otherOffset < 0 || offset > (long) value.length - length
                || otherOffset > (long) other.value.length - length) {
            return false;
        }
        if (!ignoreCase) {
            return length <= 0 || Regions_T.charsRegionMatch_rrrrrrsssssssssssssssssssssssssssssssssssssssssssssss(
                    value, offset, length, other.value, otherOffset, length, 0);
        }
        for (int i = 0; i < length; i++) {
            char c = value[offset + i];
            char d = other.value[otherOffset + i];
            if (c != d && foldCase(c) != foldCase(d)) {
                return false;
            }
        }
        return true;
    }

    public boolean startsWith(String prefix, int offset) {
        return offset >= 0 && offset <= value.length - prefix.value.length
                && regionMatches(offset, prefix, 0, prefix.value.length);
    }

    public boolean startsWith(String prefix) {
        return startsWith(prefix, 0);
    }

    public boolean endsWith(String suffix) {
        return startsWith(suffix, value.length - suffix.value.length);
    }

    public int hashCode() {
        int hash = 0;
        for (int i = 0; i < value.length; i++) {
            hash = 31 * hash + value[i];
        }
        return hash;
    }

    public int indexOf(int c) {
        return indexOf(c, 0);
    }

    public int indexOf(int c, int from) {
        if (c >= Character.MIN_SUPPLEMENTARY_CODE_POINT) {
            return Character.isValidCodePoint(c) ? indexOf(new String(Character.toChars(c), true), from) : -1;
        }
        int start = from < 0 ? 0 : from;
        return c < 0 || start >= value.length ? -1 : Regions_T.ofCharz((char) c, value, 0, value.length, start, 0);
    }

    public int lastIndexOf(int c) {
        return lastIndexOf(c, value.length - 1);
    }

    public int lastIndexOf(int c, int from) {
        if (c >= Character.MIN_SUPPLEMENTARY_CODE_POINT) {
            return Character.isValidCodePoint(c) ? lastIndexOf(new String(Character.toChars(c), true), from) : -1;
        }
        int start = Math.min(from, value.length - 1);
        return c < 0 || start < 0 ? -1
                : Regions_T.ofCharz((char) c, value, 0, value.length, start, Regions_T.BACKWARDS);
    }

    public int indexOf(String text) {
        return indexOf(text, 0);
    }

    public int indexOf(String text, int from) {
        return indexOf(value, value.length, text, from);
    }

    public int lastIndexOf(String text) {
        return lastIndexOf(text, value.length);
    }

    public int lastIndexOf(String text, int from) {
        return lastIndexOf(value, value.length, text, from);
    }

    /** Where text first occurs in chars[0, count) at or after from; -1 when it does not. */
    static int indexOf(char[] chars, int count, String text, int from) {
        int last = count - text.value.length;
        for (int i = Math.max(from, 0); i <= last; i++) {
            if (matchesAt(chars, i, text)) {
                return i;
            }
        }
        return from >= count && text.value.length == 0 ? count : -1;
    }

    /** Where text last occurs in chars[0, count) at or before from; -1 when it does not. */
    static int lastIndexOf(char[] chars, int count, String text, int from) {
        for (int i = Math.min(from, count - text.value.length); i >= 0; i--) {
            if (matchesAt(chars, i, text)) {
                return i;
            }
        }
        return -1;
    }

    public boolean contains(CharSequence text) {
        return indexOf(text.toString()) >= 0;
    }

    public String substring(int begin) {
        return substring(begin, value.length);
    }

    public String substring(int begin, int end) {
        if (begin < 0 || end > value.length || begin > end) {
            throw new StringIndexOutOfBoundsException("begin " + begin + ", end " + end + ", length " + value.length);
        }
        return begin == 0 && end == value.length ? this : new String(value, begin, end - begin);
    }

    public CharSequence subSequence(int begin, int end) {
        return substring(begin, end);
    }

    public String concat(String text) {
        if (text.value.length == 0) {
            return this;
        }
        char[] chars = new char[value.length + text.value.length];
        System.arraycopy(value, 0, chars, 0, value.length);
        System.arraycopy(text.value, 0, chars, value.length, text.value.length);
        return new String(chars, true);
    }

    public String replace(char oldChar, char newChar) {
        if (oldChar == newChar || indexOf(oldChar) < 0) {
            return this;
        }
        char[] chars = toCharArray();
        for (int i = 0; i < chars.length; i++) {
            if (chars[i] == oldChar) {
                chars[i] = newChar;
            }
        }
        return new String(chars, true);
    }

    /** Replaces every occurrence of target, from the start on; an empty target matches between all chars. */
    public String replace(CharSequence target, CharSequence replacement) {
        String text = target.toString();
        String with = replacement.toString();
        StringBuilder result = new StringBuilder();
        int start = 0;
        int found = indexOf(text, 0);
        if (found < 0) {
            return this;
        }
        while (found >= 0) {
            result.append(value, start, found - start).append(with);
            start = found + text.value.length;
            if (text.value.length == 0) {
                if (found == value.length) {
                    break;
                }
                result.append(value[found]);
                start++;
            }
            found = indexOf(text, start);
        }
        return result.append(value, start, value.length - start).toString();
    }

    /** Without the leading and trailing chars up to ' '. */
    public String trim() {
        int begin = 0;
        int end = value.length;
        while (begin < end && value[begin] <= ' ') {
            begin++;
        }
        while (end > begin && value[end - 1] <= ' ') {
            end--;
        }
        return substring(begin, end);
    }

    /** Without the leading and trailing white space of Character.isWhitespace. */
    public String strip() {
        int begin = whiteSpaceBefore();
        return substring(begin, whiteSpaceAfter(begin));
    }

    public String stripLeading() {
        return substring(whiteSpaceBefore());
    }

    public String stripTrailing() {
        return substring(0, whiteSpaceAfter(0));
    }

    public boolean isBlank() {
        return whiteSpaceBefore() == value.length;
    }

    public String repeat(int count) {
        if (count < 0) {
            throw new IllegalArgumentException("count is negative: " + count);
        }
        char[] chars = new char[value.length * count];
        for (int i = 0; i < count; i++) {
            System.arraycopy(value, 0, chars, i * value.length, value.length);
        }
        return new String(chars, true);
    }

    public String toUpperCase() {
        StringBuilder result = null;
        for (int i = 0; i < value.length; i++) {
            char c = value[i];
            char upper = Character.toUpperCase(c);
            if (result == null) {
                if (upper == c && c != '\u00df') {
                    continue;
                }
                result = new StringBuilder(value.length + 8).append(value, 0, i);
            }
            // The sharp s has no single upper-case char.
            if (c == '\u00df') {
                result.append("SS");
            } else {
                result.append(upper);
            }
        }
        return result == null ? this : result.toString();
    }

    public String toLowerCase() {
        StringBuilder result = null;
        for (int i = 0; i < value.length; i++) {
            char c = value[i];
            char lower = Character.toLowerCase(c);
            if (result == null) {
                if (lower == c) {
                    continue;
                }
                result = new StringBuilder(value.length + 8).append(value, 0, i);
            }
            // The capital I with dot above keeps its dot as a combining char.
            if (c == '\u0130') {
                result.append("i\u0307");
            } else if (c == '\u03a3' && endsWord(i)) {
                result.append('\u03c2');
            } else {
                result.append(lower);
            }
        }
        return result == null ? this : result.toString();
    }

    public String toString() {
        return this;
    }

    public static String join(CharSequence delimiter, CharSequence... elements) {
        StringBuilder result = new StringBuilder();
        for (int i = 0; i < elements.length; i++) {
            if (i > 0) {
                result.append(delimiter);
            }
            result.append(elements[i]);
        }
        return result.toString();
    }

    public static String join(CharSequence delimiter, Iterable<? extends CharSequence> elements) {
        StringBuilder result = new StringBuilder();
        boolean first = true;
        for (CharSequence element : elements) {
            if (!first) {
                result.append(delimiter);
            }
            result.append(element);
            first = false;
        }
        return result.toString();
    }

    public static String valueOf(Object object) {
        return object == null ? "null" : object.toString();
    }

    public static String valueOf(char[] chars) {
        return new String(chars);
    }

    public static String valueOf(char[] chars, int offset, int count) {
        return new String(chars, offset, count);
    }

    public static String copyValueOf(char[] chars) {
        return new String(chars);
    }

    public static String copyValueOf(char[] chars, int offset, int count) {
        return new String(chars, offset, count);
    }

    public static String valueOf(boolean b) {
        return b ? "true" : "false";
    }

    public static String valueOf(char c) {
        return new String(new char[] {c}, true);
    }

    public static String valueOf(int i) {
        return Integer.toString(i);
    }

    public static String valueOf(long l) {
        return Long.toString(l);
    }

    public static String valueOf(float f) {
        return Float.toString(f);
    }

    public static String valueOf(double d) {
        return Double.toString(d);
    }

    private void checkRange(int begin, int end) {
        if (begin < 0 || end > value.length || begin > end) {
            throw new StringIndexOutOfBoundsException("begin " + begin + ", end " + end + ", length " + value.length);
        }
    }

    private static boolean matchesAt(char[] chars, int offset, String text) {
        char[] wanted = text.value;
        for (int j = 0; j < wanted.length; j++) {
            if (chars[offset + j] != wanted[j]) {
                return false;
            }
        }
        return true;
    }

    /** The char compared when case does not count: lower case of upper case, as the JDK compares. */
    private static char foldCase(char c) {
        return Character.toLowerCase(Character.toUpperCase(c));
    }

    /**
     * Whether the capital sigma at index ends a word, as it must to become a
     * final sigma: a letter with case comes before it in its word and none
     * after it. Words are cut as the JDK cuts them: letters and digits with
     * their accents; a single hyphen, underscore, apostrophe or period
     * between two letters joins them.
     */
    private boolean endsWord(int index) {
        return casedInWord(index, -1) && !casedInWord(index, 1);
    }

    /** Whether a letter with case follows index in its word, in the direction of step. */
    private boolean casedInWord(int index, int step) {
        for (int i = index + step; i >= 0 && i < value.length; i += step) {
            char c = value[i];
            if (Character.isLowerCase(c) || Character.isUpperCase(c)) {
                return true;
            }
            boolean joins = "-_'.".indexOf(c) >= 0 && i + step >= 0 && i + step < value.length
                    && Character.isLetter(value[i - step]) && Character.isLetter(value[i + step]);
            if (!isWordChar(c) && !joins) {
                return false;
            }
        }
        return false;
    }

    /** Letters, digits, soft hyphens and combining accents. */
    private static boolean isWordChar(char c) {
        return Character.isLetterOrDigit(c) || c == '\u00ad' || c >= '\u0300' && c <= '\u036f';
    }

    private int whiteSpaceBefore() {
        int begin = 0;
        while (begin < value.length && Character.isWhitespace(value[begin])) {
            begin++;
        }
        return begin;
    }

    /** The end of the chars before the trailing white space, at least begin. */
    private int whiteSpaceAfter(int begin) {
        int end = value.length;
        while (end > begin && Character.isWhitespace(value[end - 1])) {
            end--;
        }
        return end;
    }

    private static int charset(String name) throws UnsupportedEncodingException {
        String key = name.toUpperCase();
        if (key.equals("UTF-8") || key.equals("UTF8")) {
            return UTF_8;
        }
        if (key.equals("ISO-8859-1") || key.equals("ISO8859_1") || key.equals("LATIN1")) {
            return ISO_8859_1;
        }
        if (key.equals("US-ASCII") || key.equals("ASCII")) {
            return US_ASCII;
        }
        throw new UnsupportedEncodingException(name);
    }

    /** The chars as bytes; chars the charset cannot show become '?'. */
    private byte[] encode(int charset) {
        if (charset != UTF_8) {
            int limit = charset == ISO_8859_1 ? 0xff : 0x7f;
            byte[] bytes = new byte[value.length];
            int n = 0;
            for (int i = 0; i < value.length; i++) {
                bytes[n++] = (byte) (value[i] <= limit ? value[i] : '?');
                // A surrogate pair is one char the charset cannot show.
                if (Character.isHighSurrogate(value[i]) && i + 1 < value.length
                        && Character.isLowSurrogate(value[i + 1])) {
                    i++;
                }
            }
            return n == bytes.length ? bytes : copyOf(bytes, n);
        }
        byte[] bytes = new byte[utf8Length()];
        int n = 0;
        for (int i = 0; i < value.length; i++) {
            int c = value[i];
            // The range test keeps Character unloaded while no surrogate is met.
            if (c >= Character.MIN_SURROGATE && c <= Character.MAX_SURROGATE) {
                boolean paired = Character.isHighSurrogate(value[i]) && i + 1 < value.length
                        && Character.isLowSurrogate(value[i + 1]);
                if (!paired) {
                    bytes[n++] = '?';
                    continue;
                }
                c = Character.toCodePoint(value[i], value[++i]);
            }
            n = putUtf8(c, bytes, n);
        }
        return bytes;
    }

    /** Bytes of the UTF-8 form: 3 per BMP char from U+0800, 4 per surrogate pair, 1 per lone surrogate. */
    private int utf8Length() {
        int length = 0;
        for (int i = 0; i < value.length; i++) {
            char c = value[i];
            if (c < 0x80) {
                length++;
            } else if (c < 0x800) {
                length += 2;
            } else if (!Character.isSurrogate(c)) {
                length += 3;
            } else if (Character.isHighSurrogate(c) && i + 1 < value.length && Character.isLowSurrogate(value[i + 1])) {
                length += 4;
                i++;
            } else {
                length++;
            }
        }
        return length;
    }

    private static int putUtf8(int c, byte[] bytes, int n) {
        if (c < 0x80) {
            bytes[n++] = (byte) c;
        } else if (c < 0x800) {
            bytes[n++] = (byte) (0xc0 | c >> 6);
            bytes[n++] = (byte) (0x80 | c & 0x3f);
        } else if (c < 0x10000) {
            bytes[n++] = (byte) (0xe0 | c >> 12);
            bytes[n++] = (byte) (0x80 | c >> 6 & 0x3f);
            bytes[n++] = (byte) (0x80 | c & 0x3f);
        } else {
            bytes[n++] = (byte) (0xf0 | c >> 18);
            bytes[n++] = (byte) (0x80 | c >> 12 & 0x3f);
            bytes[n++] = (byte) (0x80 | c >> 6 & 0x3f);
            bytes[n++] = (byte) (0x80 | c & 0x3f);
        }
        return n;
    }

    /** The chars of bytes[offset, offset + length); malformed UTF-8 and bytes beyond the charset give U+FFFD. */
    private static char[] decode(byte[] bytes, int offset, int length, int charset) {
        if (offset < 0 || length < 0 || offset > bytes.length - length) {
            throw new StringIndexOutOfBoundsException("offset " + offset + ", count " + length + ", length "
                    + bytes.length);
        }
        char[] chars = new char[length];
        int n = 0;
        int end = offset + length;
        for (int i = offset; i < end; i++) {
            int b = bytes[i] & 0xff;
            if (b < 0x80 || charset == ISO_8859_1) {
                chars[n++] = (char) b;
            } else if (charset == US_ASCII) {
                chars[n++] = REPLACEMENT;
            } else {
                int size = utf8Sequence(bytes, i, end);
                if (size < 0) {
                    chars[n++] = REPLACEMENT;
                    i += -size - 1;
                    continue;
                }
                int c = b & (0x7f >> size);
                for (int j = 1; j < size; j++) {
                    c = c << 6 | bytes[i + j] & 0x3f;
                }
                i += size - 1;
                if (c >= Character.MIN_SUPPLEMENTARY_CODE_POINT) {
                    chars[n++] = Character.highSurrogate(c);
                    chars[n++] = Character.lowSurrogate(c);
                } else {
                    chars[n++] = (char) c;
                }
            }
        }
        if (n == length) {
            return chars;
        }
        char[] used = new char[n];
        System.arraycopy(chars, 0, used, 0, n);
        return used;
    }

    private static byte[] copyOf(byte[] bytes, int n) {
        byte[] used = new byte[n];
        System.arraycopy(bytes, 0, used, 0, n);
        return used;
    }

    /**
     * The length of the UTF-8 sequence that starts at bytes[i] (a lead byte
     * of 0x80 or more) when it is well formed: no overlong forms, no
     * surrogates, nothing above U+10FFFF. Otherwise minus the length of its
     * longest well-formed start, at least 1, which stands for one U+FFFD; as
     * in the JDK, a surrogate's three bytes count as such a start.
     */
    private static int utf8Sequence(byte[] bytes, int i, int end) {
        int b = bytes[i] & 0xff;
        int size = b >= 0xc2 && b <= 0xdf ? 2 : b >= 0xe0 && b <= 0xef ? 3 : b >= 0xf0 && b <= 0xf4 ? 4 : 0;
        if (size == 0) {
            return -1;
        }
        for (int j = 1; j < size; j++) {
            int next = i + j < end ? bytes[i + j] & 0xff : 0;
            // The second byte narrows the range after some lead bytes.
            int min = j == 1 && b == 0xe0 ? 0xa0 : j == 1 && b == 0xf0 ? 0x90 : 0x80;
            int max = j == 1 && b == 0xf4 ? 0x8f : 0xbf;
            if (next < min || next > max) {
                return -j;
            }
        }
        boolean surrogate = b == 0xed && (bytes[i + 1] & 0xff) >= 0xa0;
        return surrogate ? -size : size;
    }
}
