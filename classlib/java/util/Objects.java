package java.util;

/** Null-safe helpers for any object; javac calls requireNonNull for some null checks of its own. */
public final class Objects {
    private Objects() {
    }

    public static boolean equals(Object a, Object b) {
        return a == b || a != null && a.equals(b);
    }

    public static int hashCode(Object o) {
        return o != null ? o.hashCode() : 0;
    }

    /** The hash of the values as a list: 31 times the hash so far plus each value's. */
    public static int hash(Object... values) {
        if (values == null) {
            return 0;
        }
        int hash = 1;
        for (int i = 0; i < values.length; i++) {
            hash = 31 * hash + hashCode(values[i]);
        }
        return hash;
    }

    public static String toString(Object o) {
        return String.valueOf(o);
    }

    public static String toString(Object o, String nullDefault) {
        return o != null ? o.toString() : nullDefault;
    }

    public static boolean isNull(Object o) {
        return o == null;
    }

    public static boolean nonNull(Object o) {
        return o != null;
    }

    public static <T> T requireNonNull(T o) {
        if (o == null) {
            throw new NullPointerException();
        }
        return o;
    }

    public static <T> T requireNonNull(T o, String message) {
        if (o == null) {
            throw new NullPointerException(message);
        }
        return o;
    }
}
