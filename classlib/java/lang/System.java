package java.lang;

import ixo.io.ConsoleInputStream;
import ixo.io.ConsoleOutputStream;
import java.io.InputStream;
import java.io.PrintStream;

/**
 * Access to the machine: the standard streams, the clock, array copies,
 * identity hash codes, properties and the end of the program. Lines end
 * with "\n".
 */
public final class System {
    public static InputStream in = new ConsoleInputStream();
    public static PrintStream out = new PrintStream(new ConsoleOutputStream(ConsoleOutputStream.OUTPUT), true);
    public static PrintStream err = new PrintStream(new ConsoleOutputStream(ConsoleOutputStream.ERROR), true);

    private System() {
    }

    public static void setIn(InputStream stream) {
        in = stream;
    }

    public static void setOut(PrintStream stream) {
        out = stream;
    }

    public static void setErr(PrintStream stream) {
        err = stream;
    }

    /** The millisecond clock in nanoseconds: the machine has no finer one. */
    public static long nanoTime() {
        return currentTimeMillis() * 1000000L;
    }

    public static String lineSeparator() {
        return "\n";
    }

    /**
     * A value the machine was started with (such as "windows.version" of the
     * handheld profiles), else "java.class.path", else one of the facts the
     * machine lists about itself: "path.separator" (";", as the class path is
     * joined), "vm.type", "vm.commands", "this.exe.path", "this.ixo.path",
     * "windows.version". The machine lists the Win32 separators; this build
     * answers the ones its platform layer uses: "file.separator" is "/" (the
     * paths the machine gives back use it; "\\" is accepted too) and
     * "line.separator" is lineSeparator().
     */
    public static String getProperty(String key) {
        checkKey(key);
        String value = getProperty_nnnnn(key);
        if (value != null) {
            return value;
        }
        if (key.equals("java.class.path")) {
            return ixo.sys.Vm.vmClassPath_nnnno(key);
        }
        if (key.equals("file.separator")) {
            return "/";
        }
        if (key.equals("line.separator")) {
            return lineSeparator();
        }
        return listedProperty(key);
    }

    public static String getProperty(String key, String defaultValue) {
        String value = getProperty(key);
        return value == null ? defaultValue : value;
    }

    /**
     * The value of the key in the machine's list "|key=value|key=value...",
     * whose keys come in a fixed order and whose values are not escaped. A
     * value runs to the next key of the list, which is looked for from the
     * end: the values late in the list are the machine's own, so a command
     * line that holds "|key=" cannot stand in for them.
     */
    private static String listedProperty(String key) {
        String[] keys = {"java.class.path", "classpath", "CLASSPATH", "vm.commands", "this.exe.path",
            "this.ixo.path", "file.separator", "path.separator", "line.separator", "vm.type", "windows.version"};
        String list = getProperties_uuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuvvvvvvvvv(null);
        int end = list.length();
        for (int i = keys.length - 1; i >= 0; i--) {
            String marker = "|" + keys[i] + "=";
            int start = list.lastIndexOf(marker, end - marker.length());
            if (start < 0) {
                continue;
            }
            if (keys[i].equals(key)) {
                return list.substring(start + marker.length(), end);
            }
            end = start;
        }
        return null;
    }

    /** Ends the program with the status; does not return. */
    public static void exit(int status) {
        Runtime.getRuntime().exit(status);
    }

    public static void runFinalization() {
    }

    /** Loads the native library of that name (the platform's file name is made from it). */
    public static void loadLibrary(String name) {
        loadLibrary(name, false);
    }

    /** Loads the native library of that file name. */
    public static void load(String fileName) {
        loadLibrary(fileName, true);
    }

    private static void checkKey(String key) {
        if (key == null) {
            throw new NullPointerException("key can't be null");
        }
        if (key.isEmpty()) {
            throw new IllegalArgumentException("key can't be empty");
        }
    }
}
