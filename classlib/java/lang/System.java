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

    public static String getProperty(String key) {
        checkKey(key);
        return getProperty_nnnnn(key);
    }

    public static String getProperty(String key, String defaultValue) {
        String value = getProperty(key);
        return value == null ? defaultValue : value;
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
