package java.lang;

/** A double as an object. The machine reads and writes the value as the first field. */
public final class Double {
    private final double value;

    public Double(double value) {
        this.value = value;
    }

    public double doubleValue() {
        return value;
    }

    public static Double valueOf(double value) {
        return new Double(value);
    }
}
