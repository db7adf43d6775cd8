package ixo.reflect;

/**
 * A constructor found through Reflect, with the fields of Method in the same
 * positions.
 */
public final class Constructor {
    private static final int ACCESSIBLE = 0x10000000;

    private int record;
    private int declaringRecord;
    private char returnType;
    private String descriptor;
    private int access;
    private Class declaringClass;
    private Reflect reflect;
    private String name;

    private Constructor() {
    }

    public String getDescriptor() {
        return descriptor;
    }

    /** The constructor's access flags, without the accessible bit. */
    public int getAccess() {
        return access & ~ACCESSIBLE;
    }

    public Class getDeclaringClass() {
        return declaringClass;
    }

    /** Lets newInstance call the constructor whatever its access. */
    public void makeAccessible() {
        access |= ACCESSIBLE;
    }

    /** The Classes of the declared exceptions. */
    public Class[] exceptionTypes() {
        return Executable_nnnnoo.methodExceptionTypes_yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyzzzzz(this);
    }

    /** A new instance made with the arguments, each a Wrapper; null when the class cannot have instances. */
    public Object newInstance(Object[] arguments) {
        return marker_ooooooppp(arguments);
    }
}
