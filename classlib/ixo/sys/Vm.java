package ixo.sys;

/** The machine itself: its parameters, tracing, signals and resources. */
public final class Vm {
    private static final int TRACE_PRINT = 0;

    private Vm() {
    }

    /** Writes the text and a line end to the console. */
    public static void print(String text) {
        traceControl_pqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqq(TRACE_PRINT, text);
    }
}
