package java.lang;

import ixo.reflect.Reflect;
import java.lang.reflect.Constructor;
import java.lang.reflect.Field;
import java.lang.reflect.Method;
import java.lang.reflect.Modifier;
import java.lang.reflect.ReflectAccess;

/**
 * A class or type at run time; the machine makes the instances. It reads the
 * fields by position: the class record (0 for primitive and array types),
 * the name, the defining loader (null for the system loader), the name that
 * getName returns, and the class's recycle cache.
 */
public final class Class<T> {
    private int record;
    private String name;
    private ClassLoader loader;
    private String cachedName;
    private int recycleCache;

    private Class() {
    }

    public String toString() {
        return (isInterface() ? "interface " : isPrimitive() ? "" : "class ") + getName();
    }

    /** The name in the source: the part after the package and the enclosing classes, "[]" for each array level. */
    public String getSimpleName() {
        String full = getName();
        if (full.startsWith("[")) {
            return elementSimpleName(full.substring(1)) + "[]";
        }
        String simple = full.substring(full.lastIndexOf('.') + 1);
        simple = simple.substring(simple.lastIndexOf('$') + 1);
        // A local class's name starts with a number, an anonymous class's name is only that number.
        int start = 0;
        while (start < simple.length() && Character.isDigit(simple.charAt(start))) {
            start++;
        }
        return simple.substring(start);
    }

    public boolean isArray() {
        return getName().startsWith("[");
    }

    public boolean isPrimitive() {
        return record == 0 && !isArray();
    }

    /** The element type of an array type; null for any other. */
    public Class<?> getComponentType() {
        String full = getName();
        if (!full.startsWith("[")) {
            return null;
        }
        char element = full.charAt(1);
        if (element == 'L') {
            String elementName = full.substring(2, full.length() - 1);
            ClassLoader elementLoader = getClassLoader();
            try {
                return elementLoader == null ? forName(elementName) : elementLoader.loadClass(elementName);
            } catch (Exception missing) {
                throw new NoClassDefFoundError(elementName);
            }
        }
        return element == '[' ? forName_hhii(full.substring(1)) : forPrimitive(element);
    }

    /**
     * The interfaces the class or interface names directly, in declaration
     * order. An array type implements Cloneable and Serializable; a
     * primitive type implements none. The native answers only for types
     * with a class record.
     */
    public Class<?>[] getInterfaces() {
        if (isArray()) {
            return new Class<?>[] {Cloneable.class, java.io.Serializable.class};
        }
        if (isPrimitive()) {
            return new Class<?>[0];
        }
        return interfaces_Zg();
    }

    /**
     * Whether a value of the other type can be stored in this one: the
     * same type, a superclass or implemented interface, or for arrays an
     * array of reference elements that are assignable.
     */
    public boolean isAssignableFrom(Class<?> other) {
        if (other == null) {
            throw new NullPointerException();
        }
        if (other == this) {
            return true;
        }
        if (isArray()) {
            Class<?> element = getComponentType();
            return other.isArray() && !element.isPrimitive() && element.isAssignableFrom(other.getComponentType());
        }
        if (other.isArray()) {
            String target = getName();
            return target.equals("java.lang.Object") || target.equals("java.lang.Cloneable")
                    || target.equals("java.io.Serializable");
        }
        return classIsAssignableFromq(other);
    }

    /** forName with an explicit loader; the system's classes come first, as the JDK's loaders delegate. */
    public static Class<?> forName(String name, boolean initialize, ClassLoader loader) throws ClassNotFoundException {
        if (loader == null) {
            return forName(name);
        }
        return loader.loadClass(name);
    }

    /** A new instance made by the constructor without parameters; what it throws passes unwrapped. */
    public T newInstance() throws InstantiationException, IllegalAccessException {
        ixo.reflect.Constructor constructor = Reflect.forClass(this).findConstructor("()V");
        if (constructor == null || isInterface() || Modifier.isAbstract(getModifiers())) {
            throw new InstantiationException(getName());
        }
        if (Modifier.isPrivate(constructor.getAccess())) {
            throw new IllegalAccessException("cannot access a member of class " + getName()
                    + " with modifiers \"private\"");
        }
        constructor.makeAccessible();
        return (T) constructor.newInstance(new Object[0]);
    }

    // ---- Members ----

    public Method[] getDeclaredMethods() {
        return methods(Reflect.forClass(this).methods(true));
    }

    /** The public methods of the class and its superclasses; one for each name and parameter list. */
    public Method[] getMethods() {
        Method[] all = methods(Reflect.forClass(this).methods(false));
        Method[] kept = new Method[all.length];
        int count = 0;
        for (int i = 0; i < all.length; i++) {
            if (indexOf(kept, count, all[i]) < 0) {
                kept[count++] = all[i];
            }
        }
        Method[] methods = new Method[count];
        System.arraycopy(kept, 0, methods, 0, count);
        return methods;
    }

    public Method getMethod(String name, Class<?>... parameterTypes) throws NoSuchMethodException {
        return find(getMethods(), name, parameterTypes);
    }

    public Method getDeclaredMethod(String name, Class<?>... parameterTypes) throws NoSuchMethodException {
        return find(getDeclaredMethods(), name, parameterTypes);
    }

    public Constructor<?>[] getConstructors() {
        return constructors(Reflect.forClass(this).constructors(false));
    }

    public Constructor<?>[] getDeclaredConstructors() {
        return constructors(Reflect.forClass(this).constructors(true));
    }

    public Constructor<T> getConstructor(Class<?>... parameterTypes) throws NoSuchMethodException {
        return (Constructor<T>) find(getConstructors(), "<init>", parameterTypes);
    }

    public Constructor<T> getDeclaredConstructor(Class<?>... parameterTypes) throws NoSuchMethodException {
        return (Constructor<T>) find(getDeclaredConstructors(), "<init>", parameterTypes);
    }

    public Field[] getFields() {
        return fields(Reflect.forClass(this).fields(false));
    }

    public Field[] getDeclaredFields() {
        return fields(Reflect.forClass(this).fields(true));
    }

    public Field getField(String name) throws NoSuchFieldException {
        return field(name, 0);
    }

    public Field getDeclaredField(String name) throws NoSuchFieldException {
        return field(name, Reflect.DECLARED_ONLY);
    }

    private Field field(String name, int flags) throws NoSuchFieldException {
        if (name == null) {
            throw new NullPointerException();
        }
        ixo.reflect.Field found = Reflect.forClass(this).findField(name, flags);
        if (found == null) {
            throw new NoSuchFieldException(name);
        }
        return ReflectAccess.field(found);
    }

    private static Method[] methods(ixo.reflect.Method[] found) {
        Method[] methods = new Method[found.length];
        for (int i = 0; i < found.length; i++) {
            methods[i] = ReflectAccess.method(found[i]);
        }
        return methods;
    }

    private static Constructor<?>[] constructors(ixo.reflect.Constructor[] found) {
        Constructor<?>[] constructors = new Constructor<?>[found.length];
        for (int i = 0; i < found.length; i++) {
            constructors[i] = ReflectAccess.constructor(found[i]);
        }
        return constructors;
    }

    private static Field[] fields(ixo.reflect.Field[] found) {
        Field[] fields = new Field[found.length];
        for (int i = 0; i < found.length; i++) {
            fields[i] = ReflectAccess.field(found[i]);
        }
        return fields;
    }

    /** The index of the method with the same name and parameter types among the first count; -1 when none. */
    private static int indexOf(Method[] methods, int count, Method method) {
        for (int i = 0; i < count; i++) {
            if (methods[i].getName().equals(method.getName())
                    && sameTypes(methods[i].getParameterTypes(), method.getParameterTypes())) {
                return i;
            }
        }
        return -1;
    }

    /** The first member of the name (a constructor's is "<init>") with exactly the parameter types. */
    private <M extends java.lang.reflect.Executable> M find(M[] members, String name, Class<?>[] parameterTypes)
            throws NoSuchMethodException {
        Class<?>[] wanted = parameterTypes == null ? new Class<?>[0] : parameterTypes;
        for (int i = 0; i < members.length; i++) {
            boolean named = members[i] instanceof Constructor ? name.equals("<init>") : members[i].getName().equals(name);
            if (named && sameTypes(members[i].getParameterTypes(), wanted)) {
                return members[i];
            }
        }
        StringBuilder text = new StringBuilder(getName()).append('.').append(name).append('(');
        for (int i = 0; i < wanted.length; i++) {
            text.append(i > 0 ? ", " : "").append(wanted[i] == null ? "null" : wanted[i].getName());
        }
        throw new NoSuchMethodException(text.append(')').toString());
    }

    private static boolean sameTypes(Class<?>[] a, Class<?>[] b) {
        if (a.length != b.length) {
            return false;
        }
        for (int i = 0; i < a.length; i++) {
            if (a[i] != b[i]) {
                return false;
            }
        }
        return true;
    }

    public boolean isInstance(Object object) {
        return object != null && isAssignableFrom(object.getClass());
    }

    public T cast(Object object) {
        if (object != null && !isInstance(object)) {
            throw new ClassCastException("Cannot cast " + object.getClass().getName() + " to " + getName());
        }
        return (T) object;
    }

    /** Assertions are off, as when the JDK runs without -ea. */
    public boolean desiredAssertionStatus() {
        return false;
    }

    /** The simple name of an array's element type from its descriptor. */
    private static String elementSimpleName(String descriptor) {
        switch (descriptor.charAt(0)) {
            case 'Z':
                return "boolean";
            case 'B':
                return "byte";
            case 'C':
                return "char";
            case 'S':
                return "short";
            case 'I':
                return "int";
            case 'J':
                return "long";
            case 'F':
                return "float";
            case 'D':
                return "double";
            case '[':
                return elementSimpleName(descriptor.substring(1)) + "[]";
            default:
                String element = descriptor.substring(descriptor.lastIndexOf('.') + 1, descriptor.length() - 1);
                return element.substring(element.lastIndexOf('$') + 1);
        }
    }
}
