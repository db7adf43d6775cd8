package ixo.reflect;

import ixo.sys.Wrapper;

/**
 * A method found through Reflect. The machine fills the fields by position:
 * the method record, the declaring class record, the return type letter, the
 * descriptor, the access flags, the declaring Class, the Reflect it came
 * from and the name.
 */
public final class Method {
    private static final int STATIC = 0x0008;
    // The bit of the access word that lets the machine call a method that is not public.
    private static final int ACCESSIBLE = 0x10000000;

    private int record;
    private int declaringRecord;
    private char returnType;
    private String descriptor;
    private int access;
    private Class declaringClass;
    private Reflect reflect;
    private String name;

    private Method() {
    }

    public String getName() {
        return name;
    }

    public String getDescriptor() {
        return descriptor;
    }

    /** The method's access flags, without the accessible bit. */
    public int getAccess() {
        return access & ~ACCESSIBLE;
    }

    public Class getDeclaringClass() {
        return declaringClass;
    }

    public boolean isStatic() {
        return (access & STATIC) != 0;
    }

    /** Lets invoke call the method whatever its access. */
    public void makeAccessible() {
        access |= ACCESSIBLE;
    }

    /** The Classes of the declared exceptions. */
    public Class[] exceptionTypes() {
        return Executable_nnnnoo.methodExceptionTypes_yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyzzzzz(this);
    }

    /**
     * Calls the method on the receiver (null for a static method) with the
     * arguments, each a Wrapper; answers a Wrapper with the result, typed by
     * the method's return type.
     */
    public Wrapper invoke(Object receiver, Object[] arguments) {
        Wrapper result = new Wrapper();
        result.type = returnType;
        methodInvokeMarker_vvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvwwwwwwwwwwwwwww(receiver, arguments, result);
        return result;
    }
}
