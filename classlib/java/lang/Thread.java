package java.lang;

/**
 * A green thread of the machine. The machine reads the first field by
 * position (its thread context while the thread lives) and keeps the
 * statics: "system" is the machine's own thread, "current" the thread that
 * runs. The fields after the name are the library's own; threads the
 * machine makes without a constructor have them empty. Priorities are kept
 * but do not change the scheduling.
 */
public class Thread implements Runnable {
    public static final int MIN_PRIORITY = 1;
    public static final int NORM_PRIORITY = 5;
    public static final int MAX_PRIORITY = 10;

    private int context;
    private Runnable target;
    private String name;
    private boolean daemon;
    private int priority;
    private long id;
    private boolean started;

    public static Thread system;
    public static Thread current;

    private static int threadNumber;
    private static long threadCount;

    public Thread() {
        setUp(null, "Thread-" + nextThreadNumber());
    }

    public Thread(Runnable target) {
        setUp(target, "Thread-" + nextThreadNumber());
    }

    public Thread(String name) {
        setUp(null, checkName(name));
    }

    public Thread(Runnable target, String name) {
        setUp(target, checkName(name));
    }

    public static Thread currentThread() {
        return current;
    }

    public String getName() {
        return name;
    }

    public final synchronized void setName(String name) {
        this.name = checkName(name);
    }

    public long getId() {
        return id;
    }

    public final int getPriority() {
        return priority;
    }

    public final void setPriority(int priority) {
        if (priority < MIN_PRIORITY || priority > MAX_PRIORITY) {
            throw new IllegalArgumentException();
        }
        this.priority = priority;
    }

    public final boolean isDaemon() {
        return daemon;
    }

    public final void setDaemon(boolean on) {
        if (isAlive()) {
            throw new IllegalThreadStateException();
        }
        daemon = on;
    }

    public synchronized void start() {
        if (started) {
            throw new IllegalThreadStateException();
        }
        started = true;
        start_T();
        if (!daemon) {
            ixo.sys.ProgramThreads.started(this);
        }
    }

    public void run() {
        if (target != null) {
            target.run();
        }
    }

    public static void sleep(long millis) throws InterruptedException {
        if (millis < 0) {
            throw new IllegalArgumentException("timeout value is negative");
        }
        pause(millis, null);
    }

    /** Sleeps for the milliseconds, one more when there are nanoseconds: the clock counts milliseconds. */
    public static void sleep(long millis, int nanos) throws InterruptedException {
        if (millis < 0) {
            throw new IllegalArgumentException("timeout value is negative");
        }
        if (nanos < 0 || nanos > 999999) {
            throw new IllegalArgumentException("nanosecond timeout value out of range");
        }
        sleep(nanos > 0 && millis < Long.MAX_VALUE ? millis + 1 : millis);
    }

    /** Lets other threads run; a thread whose interrupt flag is set goes on at once and keeps the flag. */
    public static void yield() {
        try {
            yieldNow();
        } catch (InterruptedException e) {
            // The machine refuses to yield with the flag set, and clears it.
            current.interrupt();
        }
    }

    /**
     * Whether the running thread holds the object's monitor. Only the owner
     * may notify, so this asks by notifying: a thread waiting on the object
     * may wake up as if spuriously.
     */
    public static boolean holdsLock(Object object) {
        if (object == null) {
            throw new NullPointerException();
        }
        try {
            object.notify();
            return true;
        } catch (IllegalMonitorStateException e) {
            return false;
        }
    }

    /** Waits until the thread has ended. */
    public final void join() throws InterruptedException {
        join(0);
    }

    /** Waits until the thread has ended or the milliseconds have passed; 0 waits without a limit. */
    public final void join(long millis) throws InterruptedException {
        if (millis < 0) {
            throw new IllegalArgumentException("timeout value is negative");
        }
        // The machine wakes a joiner when the thread ends; one that has ended is not waited for.
        if (context != 0) {
            pause(millis == 0 ? -1 : millis, this);
        }
    }

    public final void join(long millis, int nanos) throws InterruptedException {
        if (nanos < 0 || nanos > 999999) {
            throw new IllegalArgumentException("nanosecond timeout value out of range");
        }
        join(nanos > 0 && millis < Long.MAX_VALUE ? millis + 1 : millis);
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

    public final void checkAccess() {
    }

    /** Writes a stack trace of the running thread to System.err. */
    public static void dumpStack() {
        new Exception("Stack trace").printStackTrace();
    }

    /** "Thread[name,priority,group]"; every thread is in the group "main" until it has ended. */
    public String toString() {
        String group = started && context == 0 ? "" : "main";
        return "Thread[" + name + "," + priority + "," + group + "]";
    }

    /**
     * The machine calls this when a thread ends with an exception nobody
     * caught: the thread's name and the stack trace go to System.err, except
     * for an EventDirectionException, which ends its thread silently.
     */
    public static void uncaughtException(Thread thread, Throwable exception) {
        if (exception instanceof ixo.sys.EventDirectionException) {
            return;
        }
        System.err.print("Exception in thread \"" + thread.getName() + "\" ");
        exception.printStackTrace(System.err);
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

    /** Puts the running thread to sleep until the program ends; interrupts do not wake it for good. */
    static void sleepForever() {
        while (true) {
            try {
                pause(-1, null);
            } catch (InterruptedException ignored) {
            }
        }
    }

    /**
     * Sleeps the running thread for the milliseconds (-1: until interrupted)
     * or until the joined thread ends. The machine raises the
     * InterruptedException that the native does not declare.
     */
    private static void pause(long millis, Thread joined) throws InterruptedException {
        current.sleep_aaaZg(millis, 1, joined);
    }

    private static void yieldNow() throws InterruptedException {
        current.sleep_aaaZg(0, 0, null);
    }

    /** Daemon status and priority come from the thread that makes this one. */
    private void setUp(Runnable target, String name) {
        this.target = target;
        this.name = name;
        Thread parent = current;
        daemon = parent != null && parent.daemon;
        priority = parent != null && parent.priority != 0 ? parent.priority : NORM_PRIORITY;
        id = nextThreadId();
    }

    private static String checkName(String name) {
        if (name == null) {
            throw new NullPointerException("name cannot be null");
        }
        return name;
    }

    private static synchronized int nextThreadNumber() {
        return threadNumber++;
    }

    private static synchronized long nextThreadId() {
        return ++threadCount;
    }
}
