package java.lang;

/** A short as an object. The machine reads and writes the value as the first field. */
public final class Short {
    private final short value;

    public Short(short value) {
        this.value = value;
    }

    public short shortValue() {
        return value;
    }

    public static Short valueOf(short value) {
        return new Short(value);
    }
}
