package java.lang;

/** A byte as an object. The machine reads and writes the value as the first field. */
public final class Byte {
    private final byte value;

    public Byte(byte value) {
        this.value = value;
    }

    public byte byteValue() {
        return value;
    }

    public static Byte valueOf(byte value) {
        return new Byte(value);
    }
}
