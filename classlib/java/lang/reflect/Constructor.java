package java.lang.reflect;

/** A constructor of a class, over the machine's ixo.reflect.Constructor. */
public final class Constructor<T> extends Executable {
    private final ixo.reflect.Constructor constructor;

    Constructor(ixo.reflect.Constructor constructor) {
        super(constructor.getDescriptor(), constructor.getDeclaringClass());
        this.constructor = constructor;
    }

    /** The class's name, as the JDK answers. */
    public String getName() {
        return getDeclaringClass().getName();
    }

    public int getModifiers() {
        return constructor.getAccess() & MODIFIERS;
    }

    Class<?>[] exceptionTypes() {
        return constructor.exceptionTypes();
    }

    public void setAccessible(boolean flag) {
        super.setAccessible(flag);
        if (flag) {
            constructor.makeAccessible();
        }
    }

    /**
     * A new instance made with the arguments converted to the parameter
     * types. What the constructor throws arrives wrapped in an
     * InvocationTargetException.
     */
    public T newInstance(Object... initargs)
            throws InstantiationException, IllegalAccessException, IllegalArgumentException, InvocationTargetException {
        Class<?> declaring = getDeclaringClass();
        checkAccess(declaring, getName(), getModifiers());
        if (Modifier.isAbstract(declaring.getModifiers())) {
            throw new InstantiationException(declaring.getName());
        }
        Object[] arguments = Types.wrapArguments(getParameterTypes(), initargs);
        constructor.makeAccessible();
        Object made;
        try {
            made = constructor.newInstance(arguments);
        } catch (Throwable thrown) {
            throw new InvocationTargetException(thrown);
        }
        if (made == null) {
            throw new InstantiationException(declaring.getName());
        }
        return (T) made;
    }

    public boolean equals(Object other) {
        if (!(other instanceof Constructor)) {
            return false;
        }
        Constructor<?> that = (Constructor<?>) other;
        return getDeclaringClass() == that.getDeclaringClass() && descriptor().equals(that.descriptor());
    }

    public int hashCode() {
        return getDeclaringClass().getName().hashCode();
    }

    /** As the JDK prints it: "public Foo(int,java.lang.String)". */
    public String toString() {
        return modifierPrefix() + getName() + signatureTail();
    }
}
