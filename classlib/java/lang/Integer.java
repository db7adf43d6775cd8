package java.lang;

/** An int as an object. The machine reads and writes the value as the first field. */
public final class Integer {
    private final int value;

    public Integer(int value) {
        this.value = value;
    }

    public int intValue() {
        return value;
    }

    public static Integer valueOf(int value) {
        return new Integer(value);
    }
}
