package java.lang;

/** A float as an object. The machine reads and writes the value as the first field. */
public final class Float {
    private final float value;

    public Float(float value) {
        this.value = value;
    }

    public float floatValue() {
        return value;
    }

    public static Float valueOf(float value) {
        return new Float(value);
    }
}
