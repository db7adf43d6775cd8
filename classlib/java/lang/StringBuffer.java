package java.lang;

/** A growable sequence of characters. */
public final class StringBuffer {
    private char[] value;
    private int count;

    public StringBuffer() {
        value = new char[16];
    }

    public StringBuffer(String text) {
        value = new char[text.length() + 16];
        append(text);
    }

    public synchronized int length() {
        return count;
    }

    public synchronized StringBuffer append(char c) {
        ensureRoom(1);
        value[count++] = c;
        return this;
    }

    public synchronized StringBuffer append(String text) {
        if (text == null) {
            text = "null";
        }
        ensureRoom(text.length());
        text.getChars(0, text.length(), value, count);
        count += text.length();
        return this;
    }

    public synchronized StringBuffer append(Object object) {
        return append(String.valueOf(object));
    }

    public synchronized String toString() {
        return new String(value, 0, count);
    }

    private void ensureRoom(int more) {
        if (count + more > value.length) {
            int length = 2 * value.length + 2;
            if (length < count + more) {
                length = count + more;
            }
            char[] larger = new char[length];
            System.arraycopy(value, 0, larger, 0, count);
            value = larger;
        }
    }
}
