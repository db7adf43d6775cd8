package java.lang;

import ixo.util.ArrayOps_ppppppppppppqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqq;

/**
 * The growable char sequence behind StringBuilder and StringBuffer. The
 * machine fills such buffers from natives by position: field 1 the char
 * array, field 2 the chars used. The public mutators live in the two
 * subclasses, which return themselves; the work is done here.
 */
abstract class AbstractStringBuilder implements CharSequence {
    char[] value;
    int count;

    AbstractStringBuilder(int capacity) {
        value = new char[capacity];
    }

    public int length() {
        return count;
    }

    public int capacity() {
        return value.length;
    }

    public void ensureCapacity(int minimum) {
        if (minimum > value.length) {
            grow(minimum);
        }
    }

    public void trimToSize() {
        if (count < value.length) {
            value = copyOf(value, count);
        }
    }

    /** Cuts the sequence to the length, or pads it with '\0'. */
    public void setLength(int length) {
        if (length < 0) {
            throw new StringIndexOutOfBoundsException(length);
        }
        ensureCapacity(length);
        if (length > count) {
            ArrayOps_ppppppppppppqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqq.clear_sstt(value, count,
                    length - count);
        }
        count = length;
    }

    public char charAt(int index) {
        checkIndex(index);
        return value[index];
    }

    public int codePointAt(int index) {
        checkIndex(index);
        char high = value[index];
        if (Character.isHighSurrogate(high) && index + 1 < count && Character.isLowSurrogate(value[index + 1])) {
            return Character.toCodePoint(high, value[index + 1]);
        }
        return high;
    }

    public void setCharAt(int index, char c) {
        checkIndex(index);
        value[index] = c;
    }

    public void getChars(int begin, int end, char[] destination, int offset) {
        if (begin < 0 || end > count || begin > end) {
            throw new StringIndexOutOfBoundsException("begin " + begin + ", end " + end + ", length " + count);
        }
        System.arraycopy(value, begin, destination, offset, end - begin);
    }

    public String substring(int start) {
        return substring(start, count);
    }

    public String substring(int start, int end) {
        checkRange(start, end);
        return new String(value, start, end - start);
    }

    public CharSequence subSequence(int start, int end) {
        return substring(start, end);
    }

    public int indexOf(String text) {
        return indexOf(text, 0);
    }

    public int indexOf(String text, int from) {
        return String.indexOf(value, count, text, from);
    }

    public int lastIndexOf(String text) {
        return lastIndexOf(text, count);
    }

    public int lastIndexOf(String text, int from) {
        return String.lastIndexOf(value, count, text, from);
    }

    public abstract String toString();

    final void appendChar(char c) {
        ensureCapacity(count + 1);
        value[count++] = c;
    }

    final void appendChars(char[] chars, int offset, int length) {
        if (offset < 0 || length < 0 || offset > chars.length - length) {
            throw new IndexOutOfBoundsException("start " + offset + ", end " + (offset + length) + ", length "
                    + chars.length);
        }
        ensureCapacity(count + length);
        System.arraycopy(chars, offset, value, count, length);
        count += length;
    }

    final void appendText(String text) {
        if (text == null) {
            text = "null";
        }
        int length = text.length();
        ensureCapacity(count + length);
        text.getChars(0, length, value, count);
        count += length;
    }

    /** Appends text[start, end); a null text counts as "null". */
    final void appendSequence(CharSequence text, int start, int end) {
        if (text == null) {
            text = "null";
        }
        if (start < 0 || start > end || end > text.length()) {
            throw new IndexOutOfBoundsException("start " + start + ", end " + end + ", length " + text.length());
        }
        ensureCapacity(count + end - start);
        for (int i = start; i < end; i++) {
            value[count++] = text.charAt(i);
        }
    }

    final void appendCodeUnits(int codePoint) {
        char[] chars = Character.toChars(codePoint);
        appendChars(chars, 0, chars.length);
    }

    /** Removes [start, end), end cut to the length. */
    final void deleteRange(int start, int end) {
        if (end > count) {
            end = count;
        }
        checkRange(start, end);
        System.arraycopy(value, end, value, start, count - end);
        count -= end - start;
    }

    final void deleteAt(int index) {
        checkIndex(index);
        deleteRange(index, index + 1);
    }

    /** Replaces [start, end), end cut to the length, by the text. */
    final void replaceRange(int start, int end, String text) {
        if (end > count) {
            end = count;
        }
        checkRange(start, end);
        int length = text.length();
        int newCount = count + length - (end - start);
        ensureCapacity(newCount);
        System.arraycopy(value, end, value, start + length, count - end);
        text.getChars(0, length, value, start);
        count = newCount;
    }

    /** Inserts the text at offset; a null text counts as "null". */
    final void insertText(int offset, String text) {
        if (offset < 0 || offset > count) {
            throw new StringIndexOutOfBoundsException("offset " + offset + ", length " + count);
        }
        if (text == null) {
            text = "null";
        }
        int length = text.length();
        ensureCapacity(count + length);
        System.arraycopy(value, offset, value, offset + length, count - offset);
        text.getChars(0, length, value, offset);
        count += length;
    }

    /** Reverses the chars, keeping each surrogate pair in its order. */
    final void reverseChars() {
        for (int i = 0, j = count - 1; i < j; i++, j--) {
            char c = value[i];
            value[i] = value[j];
            value[j] = c;
        }
        for (int i = 0; i + 1 < count; i++) {
            if (Character.isLowSurrogate(value[i]) && Character.isHighSurrogate(value[i + 1])) {
                char c = value[i];
                value[i] = value[i + 1];
                value[++i] = c;
            }
        }
    }

    private void checkIndex(int index) {
        if (index < 0 || index >= count) {
            throw new StringIndexOutOfBoundsException("index " + index + ", length " + count);
        }
    }

    private void checkRange(int start, int end) {
        if (start < 0 || start > end || end > count) {
            throw new StringIndexOutOfBoundsException("start " + start + ", end " + end + ", length " + count);
        }
    }

    /** A larger array: twice the old length plus 2, or the minimum when that is more. */
    private void grow(int minimum) {
        int length = 2 * value.length + 2;
        if (length < minimum || length < 0) {
            length = minimum;
        }
        value = copyOf(value, length);
    }

    private char[] copyOf(char[] chars, int length) {
        char[] copy = new char[length];
        System.arraycopy(chars, 0, copy, 0, count);
        return copy;
    }
}
