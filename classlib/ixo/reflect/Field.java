package ixo.reflect;

import ixo.sys.Wrapper;

/**
 * A field found through Reflect. The machine fills the fields by position:
 * the field record, the type letter, the descriptor, the access flags, the
 * declaring Class, the Reflect it came from and the name.
 */
public final class Field {
    private static final int PUBLIC = 0x0001;

    private int record;
    private char type;
    private String descriptor;
    private int access;
    private Class declaringClass;
    private Reflect reflect;
    private String name;

    Field() {
    }

    public String getName() {
        return name;
    }

    public String getDescriptor() {
        return descriptor;
    }

    /** The field's access flags as the class declares them (kept before any access is granted). */
    public int getAccess() {
        return access;
    }

    public Class getDeclaringClass() {
        return declaringClass;
    }

    /** Lets get and set reach the field whatever its access. */
    public void makeAccessible() {
        access |= PUBLIC;
    }

    /** The field's value (of the target for an instance field) in a new Wrapper; null when refused. */
    public Wrapper get(Object target) {
        return (Wrapper) get_yzzzzzzz(target, new Wrapper());
    }

    /** Stores the Wrapper's value into the field; false when refused. */
    public boolean set(Object target, Wrapper value) {
        return set_yzzzzzzz(target, value) != null;
    }
}
