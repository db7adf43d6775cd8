package ixo.sys;

/** The machine itself: its parameters, tracing, signals and resources. */
public final class Vm {
    private Vm() {
    }

    /** The program run when the command line names no class and there is no StartIxo: it does nothing. */
    public static void main(String[] args) {
    }
}
