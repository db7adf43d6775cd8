package java.lang.reflect;

import ixo.sys.Wrapper;

/** A field of a class, over the machine's ixo.reflect.Field. */
public final class Field extends AccessibleObject implements Member {
    // The bits of the access flags that the JDK reports as modifiers.
    private static final int MODIFIERS = 0x00DF;

    private final ixo.reflect.Field field;
    // Read before the machine's access word is opened for get and set.
    private final int modifiers;
    private Class<?> type;

    Field(ixo.reflect.Field field) {
        this.field = field;
        this.modifiers = field.getAccess() & MODIFIERS;
    }

    public Class<?> getDeclaringClass() {
        return field.getDeclaringClass();
    }

    public String getName() {
        return field.getName();
    }

    public int getModifiers() {
        return modifiers;
    }

    public Class<?> getType() {
        if (type == null) {
            type = Types.typeOf(field.getDescriptor(), getDeclaringClass().getClassLoader());
        }
        return type;
    }

    /** The field's value (of the object for an instance field), a primitive boxed. */
    public Object get(Object obj) throws IllegalArgumentException, IllegalAccessException {
        Wrapper value = field.get(target(obj));
        if (value == null) {
            throw new IllegalArgumentException("Can not get field " + getName());
        }
        return Types.unwrap(value);
    }

    /** Stores the value, unboxed and widened for a primitive field. */
    public void set(Object obj, Object value) throws IllegalArgumentException, IllegalAccessException {
        Object target = target(obj);
        if (Modifier.isFinal(modifiers) && (!accessible || Modifier.isStatic(modifiers))) {
            throw new IllegalAccessException("Can not set final " + Types.typeName(getType()) + " field "
                    + getDeclaringClass().getName() + "." + getName());
        }
        String mismatch = "Can not set " + Types.typeName(getType()) + " field " + getDeclaringClass().getName() + "."
                + getName() + " to " + (value == null ? "null value" : value.getClass().getName());
        if (!field.set(target, Types.wrap(getType(), value, mismatch))) {
            throw new IllegalArgumentException(mismatch);
        }
    }

    /** The object the field is read in, after the access and receiver checks. */
    private Object target(Object obj) throws IllegalAccessException {
        checkAccess(getDeclaringClass(), getName(), modifiers);
        field.makeAccessible();
        if (Modifier.isStatic(modifiers)) {
            return null;
        }
        if (obj == null) {
            throw new NullPointerException();
        }
        return obj;
    }

    /** The value as the primitive type, widened; IllegalArgumentException when it does not widen. */
    private Object primitive(Object obj, char to) throws IllegalAccessException {
        Class<?> fieldType = getType();
        if (!fieldType.isPrimitive() || !Types.widens(Types.letterOf(fieldType), to)) {
            throw new IllegalArgumentException("Attempt to get " + Types.typeName(fieldType) + " field \""
                    + getDeclaringClass().getName() + "." + getName() + "\" with illegal data type conversion");
        }
        return get(obj);
    }

    public boolean getBoolean(Object obj) throws IllegalAccessException {
        return ((Boolean) primitive(obj, 'Z')).booleanValue();
    }

    public char getChar(Object obj) throws IllegalAccessException {
        return ((Character) primitive(obj, 'C')).charValue();
    }

    public byte getByte(Object obj) throws IllegalAccessException {
        return ((Number) primitive(obj, 'B')).byteValue();
    }

    public short getShort(Object obj) throws IllegalAccessException {
        return ((Number) primitive(obj, 'S')).shortValue();
    }

    public int getInt(Object obj) throws IllegalAccessException {
        Object value = primitive(obj, 'I');
        return value instanceof Character ? ((Character) value).charValue() : ((Number) value).intValue();
    }

    public long getLong(Object obj) throws IllegalAccessException {
        Object value = primitive(obj, 'J');
        return value instanceof Character ? ((Character) value).charValue() : ((Number) value).longValue();
    }

    public float getFloat(Object obj) throws IllegalAccessException {
        Object value = primitive(obj, 'F');
        return value instanceof Character ? ((Character) value).charValue() : ((Number) value).floatValue();
    }

    public double getDouble(Object obj) throws IllegalAccessException {
        Object value = primitive(obj, 'D');
        return value instanceof Character ? ((Character) value).charValue() : ((Number) value).doubleValue();
    }

    public void setBoolean(Object obj, boolean z) throws IllegalAccessException {
        set(obj, Boolean.valueOf(z));
    }

    public void setChar(Object obj, char c) throws IllegalAccessException {
        set(obj, Character.valueOf(c));
    }

    public void setByte(Object obj, byte b) throws IllegalAccessException {
        set(obj, Byte.valueOf(b));
    }

    public void setShort(Object obj, short s) throws IllegalAccessException {
        set(obj, Short.valueOf(s));
    }

    public void setInt(Object obj, int i) throws IllegalAccessException {
        set(obj, Integer.valueOf(i));
    }

    public void setLong(Object obj, long l) throws IllegalAccessException {
        set(obj, Long.valueOf(l));
    }

    public void setFloat(Object obj, float f) throws IllegalAccessException {
        set(obj, Float.valueOf(f));
    }

    public void setDouble(Object obj, double d) throws IllegalAccessException {
        set(obj, Double.valueOf(d));
    }

    public boolean equals(Object other) {
        return other instanceof Field && ((Field) other).getDeclaringClass() == getDeclaringClass()
                && ((Field) other).getName().equals(getName());
    }

    public int hashCode() {
        return getDeclaringClass().getName().hashCode() ^ getName().hashCode();
    }

    /** As the JDK prints it: "public static int Foo.count". */
    public String toString() {
        String prefix = Modifier.toString(modifiers);
        return (prefix.length() == 0 ? "" : prefix + " ") + Types.typeName(getType()) + " "
                + getDeclaringClass().getName() + "." + getName();
    }
}
