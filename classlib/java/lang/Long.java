package java.lang;

/** A long as an object. The machine reads and writes the value as the first field. */
public final class Long {
    private final long value;

    public Long(long value) {
        this.value = value;
    }

    public long longValue() {
        return value;
    }

    public static Long valueOf(long value) {
        return new Long(value);
    }
}
