package java.lang;

/**
 * Loads classes that the machine's own class sources do not hold. The
 * system's classes come first, as the JDK's loaders delegate to their
 * parents; then the classes this loader found before; then findClass.
 */
public abstract class ClassLoader {
    private Class<?>[] loaded = new Class<?>[8];
    private int loadedCount;

    protected ClassLoader() {
    }

    protected ClassLoader(ClassLoader parent) {
    }

    /** There is no loader above a language loader but the machine's own. */
    public final ClassLoader getParent() {
        return null;
    }

    public Class<?> loadClass(String name) throws ClassNotFoundException {
        return loadClass(name, false);
    }

    /** The machine asks a loader for the classes that its classes refer to. */
    protected Class<?> loadClass(String name, boolean resolve) throws ClassNotFoundException {
        Class<?> found = findLoadedClass(name);
        if (found == null) {
            found = systemClass(name);
        }
        if (found == null) {
            found = findClass(name);
            remember(found);
        }
        return found;
    }

    protected Class<?> findClass(String name) throws ClassNotFoundException {
        throw new ClassNotFoundException(name);
    }

    /**
     * Defines the class from the bytes for this loader (the machine's
     * native); from then on findLoadedClass finds it.
     */
    protected final Class<?> defineClass(String name, byte[] bytes, int offset, int length) {
        Class<?> defined = define_efff(name, bytes, offset, length);
        remember(defined);
        return defined;
    }

    /** A class this loader defined, or that its loadClass has answered before; null when none. */
    protected final Class<?> findLoadedClass(String name) {
        String dotted = name.replace('/', '.');
        for (int i = 0; i < loadedCount; i++) {
            if (loaded[i].getName().equals(dotted)) {
                return loaded[i];
            }
        }
        return null;
    }

    protected final Class<?> findSystemClass(String name) throws ClassNotFoundException {
        Class<?> found = systemClass(name);
        if (found == null) {
            throw new ClassNotFoundException(name);
        }
        return found;
    }

    /** Classes are linked when they are defined. */
    protected final void resolveClass(Class<?> c) {
    }

    private static Class<?> systemClass(String name) {
        try {
            return Class.forName(name);
        } catch (Exception notFound) {
            return null;
        }
    }

    private void remember(Class<?> found) {
        if (found == null || findLoadedClass(found.getName()) != null) {
            return;
        }
        if (loadedCount == loaded.length) {
            Class<?>[] larger = new Class<?>[loadedCount * 2];
            System.arraycopy(loaded, 0, larger, 0, loadedCount);
            loaded = larger;
        }
        loaded[loadedCount++] = found;
    }
}
