package ixo.sys;

/**
 * One value read from the registry. The natives fill the fields by
 * position: the name, the data (a String for a string, a byte[] for binary
 * data), the number, and the String of an expandable string.
 */
public final class RegistryValue {
    public static final int STRING = 1;
    public static final int NUMBER = 2;
    public static final int BINARY = 3;
    public static final int EXPANDABLE_STRING = 4;

    private String name;
    private Object data;
    private int number;
    private String expandable;

    /** The value's name; the empty name is the key's default value. */
    public String name() {
        return name;
    }

    /** STRING, NUMBER, BINARY or EXPANDABLE_STRING. */
    public int kind() {
        if (expandable != null) {
            return EXPANDABLE_STRING;
        }
        if (data instanceof String) {
            return STRING;
        }
        return data instanceof byte[] ? BINARY : NUMBER;
    }

    /** The text of a string or expandable string, else null. */
    public String text() {
        return expandable != null ? expandable : data instanceof String ? (String) data : null;
    }

    /** The number; 0 for the other kinds. */
    public int number() {
        return number;
    }

    /** The bytes of binary data, else null. */
    public byte[] bytes() {
        return data instanceof byte[] ? (byte[]) data : null;
    }
}
