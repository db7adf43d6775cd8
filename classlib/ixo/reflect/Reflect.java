package ixo.reflect;

/**
 * The reflective view of a class or array type. The machine fills the fields
 * by position: the class record (0 for an array type), the type name and the
 * Class object (null for an array type).
 */
public final class Reflect {
    private int record;
    private String typeName;
    private Class type;

    private Reflect() {
    }

    /** The method of that name and descriptor, here or inherited; null when there is none. */
    public Method findMethod(String name, String descriptor) {
        return (Method) reflectMethod_tttttttttttttttttttttuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuu(name, descriptor, 0,
                false, null);
    }
}
