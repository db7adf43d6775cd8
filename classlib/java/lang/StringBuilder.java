package java.lang;

/** A growable sequence of chars for one thread; string concatenation builds on it. */
public final class StringBuilder extends AbstractStringBuilder implements java.io.Serializable, Appendable {
    public StringBuilder() {
        super(16);
    }

    public StringBuilder(int capacity) {
        super(capacity);
    }

    public StringBuilder(String text) {
        super(text.length() + 16);
        appendText(text);
    }

    public StringBuilder(CharSequence text) {
        super(text.length() + 16);
        appendSequence(text, 0, text.length());
    }

    public StringBuilder append(Object object) {
        appendText(String.valueOf(object));
        return this;
    }

    public StringBuilder append(String text) {
        appendText(text);
        return this;
    }

    public StringBuilder append(StringBuffer buffer) {
        appendText(buffer == null ? null : buffer.toString());
        return this;
    }

    public StringBuilder append(CharSequence text) {
        appendText(String.valueOf(text));
        return this;
    }

    public StringBuilder append(CharSequence text, int start, int end) {
        appendSequence(text, start, end);
        return this;
    }

    public StringBuilder append(char[] chars) {
        appendChars(chars, 0, chars.length);
        return this;
    }

    public StringBuilder append(char[] chars, int offset, int length) {
        appendChars(chars, offset, length);
        return this;
    }

    public StringBuilder append(boolean b) {
        appendText(b ? "true" : "false");
        return this;
    }

    public StringBuilder append(char c) {
        appendChar(c);
        return this;
    }

    public StringBuilder append(int i) {
        appendText(Integer.toString(i));
        return this;
    }

    public StringBuilder append(long l) {
        appendText(Long.toString(l));
        return this;
    }

    public StringBuilder append(float f) {
        appendText(Float.toString(f));
        return this;
    }

    public StringBuilder append(double d) {
        appendText(Double.toString(d));
        return this;
    }

    public StringBuilder appendCodePoint(int codePoint) {
        appendCodeUnits(codePoint);
        return this;
    }

    public StringBuilder delete(int start, int end) {
        deleteRange(start, end);
        return this;
    }

    public StringBuilder deleteCharAt(int index) {
        deleteAt(index);
        return this;
    }

    public StringBuilder replace(int start, int end, String text) {
        replaceRange(start, end, text);
        return this;
    }

    public StringBuilder insert(int index, char[] chars, int offset, int length) {
        insertText(index, String.valueOf(chars, offset, length));
        return this;
    }

    public StringBuilder insert(int offset, Object object) {
        insertText(offset, String.valueOf(object));
        return this;
    }

    public StringBuilder insert(int offset, String text) {
        insertText(offset, text);
        return this;
    }

    public StringBuilder insert(int offset, char[] chars) {
        insertText(offset, String.valueOf(chars));
        return this;
    }

    public StringBuilder insert(int offset, CharSequence text) {
        insertText(offset, String.valueOf(text));
        return this;
    }

    public StringBuilder insert(int offset, CharSequence text, int start, int end) {
        insertText(offset, (text == null ? "null" : text).subSequence(start, end).toString());
        return this;
    }

    public StringBuilder insert(int offset, boolean b) {
        insertText(offset, String.valueOf(b));
        return this;
    }

    public StringBuilder insert(int offset, char c) {
        insertText(offset, String.valueOf(c));
        return this;
    }

    public StringBuilder insert(int offset, int i) {
        insertText(offset, Integer.toString(i));
        return this;
    }

    public StringBuilder insert(int offset, long l) {
        insertText(offset, Long.toString(l));
        return this;
    }

    public StringBuilder insert(int offset, float f) {
        insertText(offset, Float.toString(f));
        return this;
    }

    public StringBuilder insert(int offset, double d) {
        insertText(offset, Double.toString(d));
        return this;
    }

    public StringBuilder reverse() {
        reverseChars();
        return this;
    }

    public String toString() {
        return new String(value, 0, count);
    }
}
