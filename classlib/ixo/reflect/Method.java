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

    public boolean isStatic() {
        return (access & STATIC) != 0;
    }

    /**
     * Calls the method on the receiver (null for a static method) with the
     * arguments, each a Wrapper; answers a Wrapper with the result.
     */
    public Wrapper invoke(Object receiver, Object[] arguments) {
        Wrapper result = new Wrapper();
        methodInvokeMarker_vvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvwwwwwwwwwwwwwww(receiver, arguments, result);
        return result;
    }
}
