package java.lang;

/**
 * A green thread of the machine. The machine reads the first field by
 * position (its thread context while the thread lives) and keeps the
 * statics: "system" is the machine's own thread, "current" the thread that
 * runs.
 */
public class Thread implements Runnable {
    private int context;
    private Runnable target;
    private String name;

    public static Thread system;
    public static Thread current;

    public Thread() {
    }

    public Thread(Runnable target) {
        this.target = target;
    }

    public Thread(String name) {
        this.name = name;
    }

    public Thread(Runnable target, String name) {
        this.target = target;
        this.name = name;
    }

    public static Thread currentThread() {
        return current;
    }

    public String getName() {
        return name;
    }

    public synchronized void start() {
        start_T();
    }

    public void run() {
        if (target != null) {
            target.run();
        }
    }

    public static void sleep(long millis) throws InterruptedException {
        if (millis < 0) {
            throw new IllegalArgumentException();
        }
        current.sleep_aaaZg(millis, 1, null);
    }

    public static void yield() {
        current.sleep_aaaZg(0, 0, null);
    }

    /** Waits until the thread has ended. */
    public final void join() throws InterruptedException {
        if (context != 0) {
            current.sleep_aaaZg(-1, 1, this);
        }
    }

    public void interrupt() {
        interrupt_ddddde(false, true);
    }

    public boolean isInterrupted() {
        return interrupt_ddddde(false, false) != 0;
    }

    /** Whether the running thread was interrupted; clears the flag. */
    public static boolean interrupted() {
        return current.interrupt_ddddde(true, false) != 0;
    }

    public final boolean isAlive() {
        return context != 0;
    }

    /** The machine calls this when a thread ends with an exception nobody caught. */
    public static void uncaughtException(Thread thread, Throwable exception) {
        exception.printStackTrace();
    }

    /**
     * Runs an object's finalize method for the finaliser thread, which is a
     * Thread outside this package and so cannot call it itself. Whatever it
     * throws is dropped.
     */
    protected static void runFinalizer(Object object) {
        try {
            object.finalize();
        } catch (Throwable ignored) {
        }
    }
}
