package java.lang;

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
        return (isInterface() ? "interface " : "class ") + getName();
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

    public boolean isAssignableFrom(Class<?> other) {
        return classIsAssignableFromq(other);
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
