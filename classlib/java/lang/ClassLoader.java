package java.lang;

/** Loads classes that the machine's own class sources do not hold. */
public abstract class ClassLoader {
    protected ClassLoader() {
    }

    public Class loadClass(String name) throws ClassNotFoundException {
        return loadClass(name, false);
    }

    /** The machine asks a loader for the classes that its classes refer to. */
    protected Class loadClass(String name, boolean resolve) throws ClassNotFoundException {
        return findClass(name);
    }

    protected Class findClass(String name) throws ClassNotFoundException {
        throw new ClassNotFoundException(name);
    }
}
