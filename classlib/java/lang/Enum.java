package java.lang;

import ixo.reflect.Method;
import ixo.reflect.Reflect;

/** The superclass of every enum type: the constant's name and its position in the declaration. */
public abstract class Enum<E extends Enum<E>> implements Comparable<E>, java.io.Serializable {
    private final String name;
    private final int ordinal;

    protected Enum(String name, int ordinal) {
        this.name = name;
        this.ordinal = ordinal;
    }

    public final String name() {
        return name;
    }

    public final int ordinal() {
        return ordinal;
    }

    public String toString() {
        return name;
    }

    public final boolean equals(Object other) {
        return this == other;
    }

    public final int hashCode() {
        return super.hashCode();
    }

    protected final Object clone() throws CloneNotSupportedException {
        throw new CloneNotSupportedException();
    }

    /** The order of declaration; constants of two enum types do not compare. */
    public final int compareTo(E other) {
        Enum<?> that = other;
        if (getDeclaringClass() != that.getDeclaringClass()) {
            throw new ClassCastException();
        }
        return ordinal - that.ordinal;
    }

    /** The enum type, also for a constant with a body of its own (an anonymous subclass). */
    public final Class<E> getDeclaringClass() {
        Class<?> type = getClass();
        Class<?> superclass = type.getSuperclass();
        return (Class<E>) (superclass == Enum.class ? type : superclass);
    }

    /** The constant of the enum type with that name, found through the type's values(). */
    public static <T extends Enum<T>> T valueOf(Class<T> enumType, String name) {
        if (name == null) {
            throw new NullPointerException("Name is null");
        }
        Enum<?>[] constants = constantsOf(enumType);
        for (int i = 0; i < constants.length; i++) {
            if (constants[i].name.equals(name)) {
                return enumType.cast(constants[i]);
            }
        }
        throw new IllegalArgumentException("No enum constant " + enumType.getName().replace('$', '.') + "." + name);
    }

    protected final void finalize() {
    }

    private static Enum<?>[] constantsOf(Class<?> enumType) {
        String className = enumType.getName();
        Reflect reflect = (Reflect) Reflect.reflectForName_llmm(className);
        Method values = reflect == null ? null
                : reflect.findMethod("values", "()[L" + className.replace('.', '/') + ";");
        if (values == null || !values.isStatic()) {
            throw new IllegalArgumentException(className + " is not an enum type");
        }
        return (Enum<?>[]) values.invoke(null, new Object[0]).object;
    }
}
