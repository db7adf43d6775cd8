package ixo.sys;

/**
 * The console's Ctrl-C and Ctrl-Break and the process's SIGTERM, as a
 * program sees them: after {@link #install} they no longer end the process
 * but are queued, in order, for {@link #next}.
 */
public final class Signals {
    /** What {@link #next} answers. */
    public static final int OTHER = 0;
    public static final int INTERRUPT = 1;
    public static final int TERMINATE = 2;

    private Signals() {
    }

    /** Whether the machine delivers signals. */
    public static boolean supported() {
        return Vm.waitForSignal_op(0) == 1;
    }

    /** Catches the signals from now on. */
    public static void install() {
        Vm.waitForSignal_op(4);
    }

    /** Waits for the next signal: INTERRUPT, TERMINATE or OTHER. */
    public static int next() {
        return Vm.waitForSignal_op(3);
    }
}
