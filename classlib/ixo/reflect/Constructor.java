package ixo.reflect;

/**
 * A constructor found through Reflect, with the fields of Method in the same
 * positions.
 */
public final class Constructor {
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
}
