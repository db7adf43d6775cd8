import java.io.ByteArrayOutputStream;
import java.io.FileInputStream;
import java.io.IOException;
import java.io.InputStream;

/**
 * A user loader of its own copies of the hostile programs' classes: asked
 * for a name that contains the token `to`, it defines the class file of the
 * name with `from` in its place, read from the class path, with every
 * `from` in the file replaced by `to` (the same length, so class names,
 * descriptors and member entries change together and the file stays
 * whole). Such a name is on no class path, so the machine asks the loader
 * of the class that refers to it. Any other name goes the usual way.
 */
public class RenamingLoader extends ClassLoader {
    private final String from;
    private final String to;
    private Class<?>[] defined = new Class<?>[8];
    private int definedCount;

    public RenamingLoader(String from, String to) {
        this.from = from;
        this.to = to;
    }

    protected Class<?> loadClass(String name, boolean resolve) throws ClassNotFoundException {
        if (!name.contains(to)) {
            return super.loadClass(name, resolve);
        }
        for (int i = 0; i < definedCount; i++) {
            if (defined[i].getName().equals(name)) {
                return defined[i];
            }
        }
        byte[] bytes;
        try {
            bytes = renamed(read(name.replace(to, from)));
        } catch (IOException e) {
            throw new ClassNotFoundException(name);
        }
        Class<?> made = defineClass(name, bytes, 0, bytes.length);
        if (definedCount == defined.length) {
            Class<?>[] larger = new Class<?>[definedCount * 2];
            System.arraycopy(defined, 0, larger, 0, definedCount);
            defined = larger;
        }
        defined[definedCount++] = made;
        return made;
    }

    // The class file from the first entry of the class path that has it.
    private static byte[] read(String name) throws IOException {
        String path = System.getProperty("java.class.path") + System.getProperty("path.separator");
        String separator = System.getProperty("path.separator");
        String file = "/" + name.replace('.', '/') + ".class";
        for (int start = 0, end; (end = path.indexOf(separator, start)) >= 0; start = end + separator.length()) {
            try {
                return readFile(path.substring(start, end) + file);
            } catch (IOException tryTheNext) {
                // not in this entry
            }
        }
        throw new IOException(name);
    }

    private static byte[] readFile(String path) throws IOException {
        InputStream in = new FileInputStream(path);
        try {
            ByteArrayOutputStream out = new ByteArrayOutputStream();
            byte[] buffer = new byte[4096];
            for (int n = in.read(buffer); n > 0; n = in.read(buffer)) {
                out.write(buffer, 0, n);
            }
            return out.toByteArray();
        } finally {
            in.close();
        }
    }

    private byte[] renamed(byte[] bytes) {
        for (int at = 0; at + from.length() <= bytes.length; at++) {
            if (matchesAt(bytes, at)) {
                for (int i = 0; i < to.length(); i++) {
                    bytes[at + i] = (byte) to.charAt(i);
                }
            }
        }
        return bytes;
    }

    private boolean matchesAt(byte[] bytes, int at) {
        for (int i = 0; i < from.length(); i++) {
            if (bytes[at + i] != (byte) from.charAt(i)) {
                return false;
            }
        }
        return true;
    }
}
