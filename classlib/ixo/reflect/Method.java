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
    private static final int ABSTRACT = 0x0400;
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
     * the method's return type. A call the machine refuses throws
     * AbstractMethodError when the method the receiver's class finds is
     * abstract, else NoSuchMethodError (no receiver of the method's class,
     * no arguments, or a method neither public nor made accessible).
     */
    public Wrapper invoke(Object receiver, Object[] arguments) {
        Wrapper result = new Wrapper();
        result.type = returnType;
        if (methodInvokeMarker_vvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvwwwwwwwwwwwwwww(receiver, arguments,
                result) == null) {
            throw refusal(receiver);
        }
        return result;
    }

    /**
     * The error of a refused call. The machine answers no reason, so the
     * method of that name and descriptor is looked up again from the
     * receiver's class: when that one is abstract, the call had nothing to
     * run but an abstract method.
     */
    private Error refusal(Object receiver) {
        // The machine's own Method objects (calls into the machine) carry no names.
        String member = declaringClass == null ? null : declaringClass.getName() + "." + name + descriptor;
        if (isStatic() || receiver == null || declaringClass == null || !declaringClass.isInstance(receiver)) {
            return new NoSuchMethodError(member);
        }
        Method target = Reflect.forClass(receiver.getClass()).findMethod(name, descriptor);
        if (target != null && (target.access & ABSTRACT) != 0) {
            return new AbstractMethodError(member);
        }
        return new NoSuchMethodError(member);
    }
}
