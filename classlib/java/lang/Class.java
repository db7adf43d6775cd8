package java.lang;

/**
 * A class or type at run time; the machine makes the instances. It reads the
 * fields by position: the class record (0 for primitive and array types),
 * the name, the defining loader (null for the system loader), the name that
 * getName returns, and the class's recycle cache.
 */
public final class Class {
    private int record;
    private String name;
    private ClassLoader loader;
    private String cachedName;
    private int recycleCache;

    private Class() {
    }

    public String toString() {
        StringBuffer text = new StringBuffer(isInterface() ? "interface " : "class ");
        return text.append(getName()).toString();
    }
}
