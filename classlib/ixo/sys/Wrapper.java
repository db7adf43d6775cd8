package ixo.sys;

/**
 * A value of any type, used where the machine passes values through objects
 * (reflection, field access). It reads the fields by position: the type
 * letter of the descriptor, the object value, the integer value (for every
 * integral type) and the floating-point value (for float and double).
 */
public final class Wrapper {
    public char type;
    public Object object;
    public long longValue;
    public double doubleValue;

    public Wrapper() {
    }

    public Wrapper(Object object) {
        this.type = 'L';
        this.object = object;
    }
}
