package java.lang;

/** The running program as a whole: its end, collection and processors. */
public class Runtime {
    private static final Runtime RUNTIME = new Runtime();

    private Runtime() {
    }

    public static Runtime getRuntime() {
        return RUNTIME;
    }

    /**
     * Asks the machine to end the program with the status, then keeps the
     * calling thread asleep so that none of its code runs after the call.
     */
    public void exit(int status) {
        ixo.sys.Runtime_6.exit_fgg(status);
        Thread.sleepForever();
    }

    public void halt(int status) {
        exit(status);
    }

    public void gc() {
        System.gc();
    }

    /** The machine runs its threads on one processor. */
    public int availableProcessors() {
        return 1;
    }
}
