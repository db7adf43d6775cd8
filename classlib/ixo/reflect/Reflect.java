package ixo.reflect;

/**
 * The reflective view of a class or array type. The machine fills the fields
 * by position: the class record (0 for an array type), the type name and the
 * Class object (null for an array type).
 */
public final class Reflect {
    /** Lookup flags: the class's own members only; make the member accessible. */
    public static final int DECLARED_ONLY = 0x1;
    public static final int MAKE_ACCESSIBLE = 0x4;

    private int record;
    private String typeName;
    private Class type;

    private Reflect() {
    }

    /** The view of a class, of an array or primitive type. */
    public static Reflect forClass(Class type) {
        Reflect reflect = new Reflect();
        reflect.init_kkklll(type);
        return reflect;
    }

    /** The method of that name and descriptor, here or inherited; null when there is none. */
    public Method findMethod(String name, String descriptor) {
        return findMethod(name, descriptor, 0);
    }

    /** The method of that name and descriptor (a descriptor ending in ')' matches any return type); null when none. */
    public Method findMethod(String name, String descriptor, int flags) {
        return (Method) reflectMethod_tttttttttttttttttttttuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuu(name, descriptor, flags,
                false, null);
    }

    /** The class's own constructor of that descriptor; null when none. */
    public Constructor findConstructor(String descriptor) {
        return (Constructor) reflectMethod_tttttttttttttttttttttuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuu("<init>",
                descriptor, DECLARED_ONLY, true, null);
    }

    /** The field of that name, filled into a new Field; null when none is found or it is not accepted. */
    public Field findField(String name, int flags) {
        Field field = new Field();
        return reflectField_hi(name, flags, field) ? field : null;
    }

    /** The public methods of the class and its superclasses, or only the class's own methods. */
    public Method[] methods(boolean declaredOnly) {
        Object[] found = reflectMethods_nnnnnoo(declaredOnly, false);
        Method[] methods = new Method[found == null ? 0 : found.length];
        for (int i = 0; i < methods.length; i++) {
            methods[i] = (Method) found[i];
        }
        return methods;
    }

    /** The public constructors, or all of them. */
    public Constructor[] constructors(boolean declaredOnly) {
        Object[] found = reflectMethods_nnnnnoo(declaredOnly, true);
        Constructor[] constructors = new Constructor[found == null ? 0 : found.length];
        for (int i = 0; i < constructors.length; i++) {
            constructors[i] = (Constructor) found[i];
        }
        return constructors;
    }

    /** The public fields of the class and its public superclasses, or only the class's own fields. */
    public Field[] fields(boolean declaredOnly) {
        Object[] found = fields_aZc(declaredOnly);
        Field[] fields = new Field[found == null ? 0 : found.length];
        for (int i = 0; i < fields.length; i++) {
            fields[i] = (Field) found[i];
        }
        return fields;
    }
}
