package java.lang.reflect;

import ixo.sys.Wrapper;

/** A method of a class, over the machine's ixo.reflect.Method. */
public final class Method extends Executable {
    private final ixo.reflect.Method method;

    Method(ixo.reflect.Method method) {
        super(method.getDescriptor(), method.getDeclaringClass());
        this.method = method;
    }

    public String getName() {
        return method.getName();
    }

    public int getModifiers() {
        return method.getAccess() & MODIFIERS;
    }

    public Class<?> getReturnType() {
        return Types.returnType(descriptor(), getDeclaringClass().getClassLoader());
    }

    Class<?>[] exceptionTypes() {
        return method.exceptionTypes();
    }

    public void setAccessible(boolean flag) {
        super.setAccessible(flag);
        if (flag) {
            method.makeAccessible();
        }
    }

    /**
     * Calls the method on the object (ignored for a static method) with the
     * arguments converted to the parameter types; a primitive result comes
     * boxed, void as null. What the method throws arrives wrapped in an
     * InvocationTargetException.
     */
    public Object invoke(Object obj, Object... args)
            throws IllegalAccessException, IllegalArgumentException, InvocationTargetException {
        int modifiers = getModifiers();
        checkAccess(getDeclaringClass(), getName(), modifiers);
        if (!Modifier.isStatic(modifiers)) {
            if (obj == null) {
                throw new NullPointerException();
            }
            if (!getDeclaringClass().isInstance(obj)) {
                throw new IllegalArgumentException("object is not an instance of declaring class");
            }
        }
        Object[] arguments = Types.wrapArguments(getParameterTypes(), args);
        // The machine's access test passes what was checked here.
        method.makeAccessible();
        Wrapper result;
        try {
            result = method.invoke(obj, arguments);
        } catch (Throwable thrown) {
            throw new InvocationTargetException(thrown);
        }
        return Types.unwrap(result);
    }

    public boolean equals(Object other) {
        if (!(other instanceof Method)) {
            return false;
        }
        Method that = (Method) other;
        return getDeclaringClass() == that.getDeclaringClass() && getName().equals(that.getName())
                && descriptor().equals(that.descriptor());
    }

    public int hashCode() {
        return getDeclaringClass().getName().hashCode() ^ getName().hashCode();
    }

    /** As the JDK prints it: "public static int Foo.twice(int) throws java.io.IOException". */
    public String toString() {
        return modifierPrefix() + Types.typeName(getReturnType()) + " " + getDeclaringClass().getName() + "."
                + getName() + signatureTail();
    }
}
