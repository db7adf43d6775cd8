package java.lang;

/** A growable sequence of chars that threads may share: every method holds the buffer's monitor. */
public final class StringBuffer extends AbstractStringBuilder implements java.io.Serializable, Appendable {
    public StringBuffer() {
        super(16);
    }

    public StringBuffer(int capacity) {
        super(capacity);
    }

    public StringBuffer(String text) {
        super(text.length() + 16);
        appendText(text);
    }

    public StringBuffer(CharSequence text) {
        super(text.length() + 16);
        appendSequence(text, 0, text.length());
    }

    public synchronized StringBuffer append(Object object) {
        appendText(String.valueOf(object));
        return this;
    }

    public synchronized StringBuffer append(String text) {
        appendText(text);
        return this;
    }

    public synchronized StringBuffer append(StringBuffer buffer) {
        appendText(buffer == null ? null : buffer.toString());
        return this;
    }

    public synchronized StringBuffer append(CharSequence text) {
        appendText(String.valueOf(text));
        return this;
    }

    public synchronized StringBuffer append(CharSequence text, int start, int end) {
        appendSequence(text, start, end);
        return this;
    }

    public synchronized StringBuffer append(char[] chars) {
        appendChars(chars, 0, chars.length);
        return this;
    }

    public synchronized StringBuffer append(char[] chars, int offset, int length) {
        appendChars(chars, offset, length);
        return this;
    }

    public synchronized StringBuffer append(boolean b) {
        appendText(b ? "true" : "false");
        return this;
    }

    public synchronized StringBuffer append(char c) {
        appendChar(c);
        return this;
    }

    public synchronized StringBuffer append(int i) {
        appendText(Integer.toString(i));
        return this;
    }

    public synchronized StringBuffer append(long l) {
        appendText(Long.toString(l));
        return this;
    }

    public synchronized StringBuffer append(float f) {
        appendText(Float.toString(f));
        return this;
    }

    public synchronized StringBuffer append(double d) {
        appendText(Double.toString(d));
        return this;
    }

    public synchronized StringBuffer appendCodePoint(int codePoint) {
        appendCodeUnits(codePoint);
        return this;
    }

    public synchronized StringBuffer delete(int start, int end) {
        deleteRange(start, end);
        return this;
    }

    public synchronized StringBuffer deleteCharAt(int index) {
        deleteAt(index);
        return this;
    }

    public synchronized StringBuffer replace(int start, int end, String text) {
        replaceRange(start, end, text);
        return this;
    }

    public synchronized StringBuffer insert(int index, char[] chars, int offset, int length) {
        insertText(index, String.valueOf(chars, offset, length));
        return this;
    }

    public synchronized StringBuffer insert(int offset, Object object) {
        insertText(offset, String.valueOf(object));
        return this;
    }

    public synchronized StringBuffer insert(int offset, String text) {
        insertText(offset, text);
        return this;
    }

    public synchronized StringBuffer insert(int offset, char[] chars) {
        insertText(offset, String.valueOf(chars));
        return this;
    }

    public synchronized StringBuffer insert(int offset, CharSequence text) {
        insertText(offset, String.valueOf(text));
        return this;
    }

    public synchronized StringBuffer insert(int offset, CharSequence text, int start, int end) {
        insertText(offset, (text == null ? "null" : text).subSequence(start, end).toString());
        return this;
    }

    public synchronized StringBuffer insert(int offset, boolean b) {
        insertText(offset, String.valueOf(b));
        return this;
    }

    public synchronized StringBuffer insert(int offset, char c) {
        insertText(offset, String.valueOf(c));
        return this;
    }

    public synchronized StringBuffer insert(int offset, int i) {
        insertText(offset, Integer.toString(i));
        return this;
    }

    public synchronized StringBuffer insert(int offset, long l) {
        insertText(offset, Long.toString(l));
        return this;
    }

    public synchronized StringBuffer insert(int offset, float f) {
        insertText(offset, Float.toString(f));
        return this;
    }

    public synchronized StringBuffer insert(int offset, double d) {
        insertText(offset, Double.toString(d));
        return this;
    }

    public synchronized StringBuffer reverse() {
        reverseChars();
        return this;
    }

    public synchronized int length() {
        return super.length();
    }

    public synchronized int capacity() {
        return super.capacity();
    }

    public synchronized char charAt(int index) {
        return super.charAt(index);
    }

    public synchronized int codePointAt(int index) {
        return super.codePointAt(index);
    }

    public synchronized String substring(int start) {
        return super.substring(start);
    }

    public synchronized String substring(int start, int end) {
        return super.substring(start, end);
    }

    public synchronized CharSequence subSequence(int start, int end) {
        return super.subSequence(start, end);
    }

    public synchronized int indexOf(String text) {
        return super.indexOf(text);
    }

    public synchronized int indexOf(String text, int from) {
        return super.indexOf(text, from);
    }

    public synchronized int lastIndexOf(String text) {
        return super.lastIndexOf(text);
    }

    public synchronized int lastIndexOf(String text, int from) {
        return super.lastIndexOf(text, from);
    }

    public synchronized void ensureCapacity(int minimum) {
        super.ensureCapacity(minimum);
    }

    public synchronized void trimToSize() {
        super.trimToSize();
    }

    public synchronized void setLength(int length) {
        super.setLength(length);
    }

    public synchronized void setCharAt(int index, char c) {
        super.setCharAt(index, c);
    }

    public synchronized void getChars(int begin, int end, char[] destination, int offset) {
        super.getChars(begin, end, destination, offset);
    }

    public synchronized String toString() {
        return new String(value, 0, count);
    }
}
