package java.lang;

/**
 * An immutable sequence of UTF-16 characters. The machine reads the fields
 * by position: the first holds the characters (the length is the array's
 * length), the second is 1 for an interned String.
 */
public final class String {
    private final char[] value;
    private int interned;

    public String() {
        value = new char[0];
    }

    public String(char[] chars) {
        this(chars, 0, chars.length);
    }

    public String(char[] chars, int offset, int count) {
        if (offset < 0 || count < 0 || offset > chars.length - count) {
            throw new IndexOutOfBoundsException();
        }
        value = new char[count];
        System.arraycopy(chars, offset, value, 0, count);
    }

    public int length() {
        return value.length;
    }

    public char charAt(int index) {
        if (index < 0 || index >= value.length) {
            throw new IndexOutOfBoundsException();
        }
        return value[index];
    }

    /** Copies the characters from begin to end into destination from offset on. */
    public void getChars(int begin, int end, char[] destination, int offset) {
        if (begin < 0 || end > value.length || begin > end) {
            throw new IndexOutOfBoundsException();
        }
        System.arraycopy(value, begin, destination, offset, end - begin);
    }

    public char[] toCharArray() {
        char[] copy = new char[value.length];
        System.arraycopy(value, 0, copy, 0, value.length);
        return copy;
    }

    public boolean equals(Object other) {
        if (this == other) {
            return true;
        }
        if (!(other instanceof String)) {
            return false;
        }
        char[] chars = ((String) other).value;
        if (chars.length != value.length) {
            return false;
        }
        for (int i = 0; i < chars.length; i++) {
            if (chars[i] != value[i]) {
                return false;
            }
        }
        return true;
    }

    public int hashCode() {
        int hash = 0;
        for (int i = 0; i < value.length; i++) {
            hash = 31 * hash + value[i];
        }
        return hash;
    }

    public String toString() {
        return this;
    }

    public static String valueOf(Object object) {
        return object == null ? "null" : object.toString();
    }
}
