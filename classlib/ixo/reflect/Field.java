package ixo.reflect;

/**
 * A field found through Reflect. The machine fills the fields by position:
 * the field record, the type letter, the descriptor, the access flags, the
 * declaring Class, the Reflect it came from and the name.
 */
public final class Field {
    private int record;
    private char type;
    private String descriptor;
    private int access;
    private Class declaringClass;
    private Reflect reflect;
    private String name;

    private Field() {
    }
}
