package java.lang;

/** A boolean as an object. The machine reads and writes the value as the first field. */
public final class Boolean {
    private final boolean value;

    public Boolean(boolean value) {
        this.value = value;
    }

    public boolean booleanValue() {
        return value;
    }

    public static Boolean valueOf(boolean value) {
        return new Boolean(value);
    }
}
