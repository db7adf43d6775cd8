package java.io;

import ixo.io.File_ppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppp;
import ixo.sys.Wrapper;

/**
 * A path of a file or directory, with the operations on what it names. Paths
 * use "/" (what the machine's platform layer gives back; "\\" is accepted as
 * a separator by it too); runs of "/" become one and a final one goes. The
 * operations go through the machine's file natives, each of which runs on a
 * worker thread of the machine while other threads go on.
 *
 * Where the machine's platform differs from the JDK's: renameTo does not
 * replace an existing target (it answers false), and getAbsolutePath asks
 * the platform for the current directory each time.
 */
public class File implements Serializable, Comparable<File> {
    private static final File_ppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppp NATIVES =
        File_ppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppp.FILES;

    /** What System.getProperty("file.separator") answers: the separator of the paths the machine gives back. */
    public static final char separatorChar = '/';
    public static final String separator = "/";
    /** What the machine lists as "path.separator": the one it joins class paths with. */
    public static final char pathSeparatorChar = ';';
    public static final String pathSeparator = ";";

    /** Codes of the file-operation native. */
    private static final int LENGTH = 3;
    private static final int RENAME = 4;
    private static final int MAKE_DIRECTORY = 5;
    private static final int DELETE = 6;
    private static final int WRITABLE = 12;
    private static final int CREATE_NEW = 13;
    /** The query that leaves the current directory in its wrapper. */
    private static final int CURRENT_DIRECTORY = 25;
    /** Bits of the attributes native. */
    private static final int EXISTS = 1;
    private static final int DIRECTORY = 2;
    /** The listing flag that orders the entries by name alone. */
    private static final int BY_NAME = 0x80;

    /** The message of an opening or creation of a path that names no file. */
    static final String INVALID_PATH = "Invalid file path";

    private final String path;

    public File(String pathname) {
        if (pathname == null) {
            throw new NullPointerException();
        }
        path = normalize(pathname);
    }

    public File(String parent, String child) {
        if (child == null) {
            throw new NullPointerException();
        }
        if (parent == null) {
            path = normalize(child);
        } else {
            path = resolve(parent.isEmpty() ? "/" : normalize(parent), normalize(child));
        }
    }

    public File(File parent, String child) {
        if (child == null) {
            throw new NullPointerException();
        }
        if (parent == null) {
            path = normalize(child);
        } else {
            path = resolve(parent.path.isEmpty() ? "/" : parent.path, normalize(child));
        }
    }

    /** One "/" for each run of them, then the final separator dropped as the platform keeps paths. */
    private static String normalize(String pathname) {
        StringBuilder text = new StringBuilder(pathname.length());
        char previous = 0;
        for (int i = 0; i < pathname.length(); i++) {
            char c = pathname.charAt(i);
            if (c != '/' || previous != '/') {
                text.append(c);
            }
            previous = c;
        }
        return NATIVES.normalizePath_wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwxxxxx(text.toString());
    }

    private static String resolve(String parent, String child) {
        if (child.isEmpty()) {
            return parent;
        }
        if (child.charAt(0) == '/') {
            return parent.equals("/") ? child : parent + child;
        }
        return parent.equals("/") ? parent + child : parent + "/" + child;
    }

    private int prefixLength() {
        return path.startsWith("/") ? 1 : 0;
    }

    public String getName() {
        int index = path.lastIndexOf('/');
        return index < prefixLength() ? path.substring(prefixLength()) : path.substring(index + 1);
    }

    public String getPath() {
        return path;
    }

    public String getParent() {
        int index = path.lastIndexOf('/');
        int prefix = prefixLength();
        if (index < prefix) {
            return prefix > 0 && path.length() > prefix ? path.substring(0, prefix) : null;
        }
        return path.substring(0, index);
    }

    public File getParentFile() {
        String parent = getParent();
        return parent == null ? null : new File(parent);
    }

    public boolean isAbsolute() {
        return prefixLength() > 0;
    }

    public String getAbsolutePath() {
        if (isAbsolute()) {
            return path;
        }
        Wrapper answer = new Wrapper();
        NATIVES.fileQuery_wwwwwwwwwwwwwwwwxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx(path, CURRENT_DIRECTORY, answer, 0, 0);
        String directory = answer.object instanceof String ? (String) answer.object : "/";
        return resolve(directory, path);
    }

    public File getAbsoluteFile() {
        return new File(getAbsolutePath());
    }

    private int attributes() {
        return NATIVES.fileAttributes_vwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww(path);
    }

    private long operation(int code, String second) {
        return NATIVES.fileOperation_wwwwwwwwwwwwwwwwwwxxxxxxxxxxxxxxxxxxxxxxxx(path, code, 0L, second);
    }

    public boolean exists() {
        return (attributes() & EXISTS) != 0;
    }

    public boolean isDirectory() {
        return (attributes() & DIRECTORY) != 0;
    }

    public boolean isFile() {
        return attributes() == EXISTS;
    }

    public boolean canRead() {
        return exists();
    }

    public boolean canWrite() {
        return operation(WRITABLE, null) == 1;
    }

    /** The size in bytes; 0 when there is no such file. */
    public long length() {
        long size = operation(LENGTH, null);
        return size < 0 ? 0 : size;
    }

    /** Milliseconds since 1970; 0 when the time cannot be read. */
    public long lastModified() {
        try {
            return NATIVES.fileModifiedTime_xxxxxxxxxxxxxxxxxxxxxxyyyyyyyyyyyyyyyyyyyyy(path, 0L, true);
        } catch (Exception e) {
            // The native raises IOException for a missing file.
            return 0L;
        }
    }

    public boolean setLastModified(long time) {
        if (time < 0) {
            throw new IllegalArgumentException("Negative time");
        }
        try {
            NATIVES.fileModifiedTime_xxxxxxxxxxxxxxxxxxxxxxyyyyyyyyyyyyyyyyyyyyy(path, time, false);
            return true;
        } catch (Exception e) {
            return false;
        }
    }

    /** The names in the directory, by name; null when this is no directory. */
    public String[] list() {
        if (!isDirectory()) {
            return null;
        }
        StringBuilder names = new StringBuilder();
        NATIVES.fileList_xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxyyyyyyyyyyyy(path, "", BY_NAME, names);
        if (names.length() == 0) {
            return new String[0];
        }
        String joined = names.toString();
        int count = 1;
        for (int i = joined.indexOf('|'); i >= 0; i = joined.indexOf('|', i + 1)) {
            count++;
        }
        String[] result = new String[count];
        int start = 0;
        for (int i = 0; i < count; i++) {
            int end = joined.indexOf('|', start);
            if (end < 0) {
                end = joined.length();
            }
            result[i] = joined.substring(start, end);
            start = end + 1;
        }
        return result;
    }

    public File[] listFiles() {
        String[] names = list();
        if (names == null) {
            return null;
        }
        File[] files = new File[names.length];
        for (int i = 0; i < names.length; i++) {
            files[i] = new File(this, names[i]);
        }
        return files;
    }

    public boolean mkdir() {
        return !exists() && operation(MAKE_DIRECTORY, null) == 1;
    }

    public boolean mkdirs() {
        if (exists()) {
            return false;
        }
        if (mkdir()) {
            return true;
        }
        File absolute = getAbsoluteFile();
        File parent = absolute.getParentFile();
        return parent != null && (parent.mkdirs() || parent.exists()) && absolute.mkdir();
    }

    /** Deletes the file or empty directory; false when there was none. */
    public boolean delete() {
        return exists() && operation(DELETE, null) == 1;
    }

    public boolean renameTo(File dest) {
        if (dest == null) {
            throw new NullPointerException();
        }
        return operation(RENAME, dest.path) == 1;
    }

    /**
     * Whether the path names no file: one holding a NUL does not. The natives
     * answer such a path as a missing file; the openings and createNewFile
     * say so as the Java platform does.
     */
    static boolean isInvalid(String path) {
        return path.indexOf('\0') >= 0;
    }

    /** Makes an empty file when there is none; IOException when its directory is missing. */
    public boolean createNewFile() throws IOException {
        if (isInvalid(path)) {
            throw new IOException(INVALID_PATH);
        }
        if (operation(CREATE_NEW, null) == 1) {
            return true;
        }
        File parent = getAbsoluteFile().getParentFile();
        if (parent != null && !parent.isDirectory()) {
            throw new IOException("No such file or directory");
        }
        return false;
    }

    public int compareTo(File other) {
        return path.compareTo(other.path);
    }

    public boolean equals(Object other) {
        return other instanceof File && compareTo((File) other) == 0;
    }

    public int hashCode() {
        return path.hashCode() ^ 1234321;
    }

    public String toString() {
        return path;
    }
}
