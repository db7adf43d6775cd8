package ixo.sys;

import ixo.reflect.Method;
import ixo.reflect.Reflect;

/**
 * The thread of the application's main method. The machine makes it with the
 * main class name and the program arguments once it has started. The
 * program ends with status 0, or 1 when main ended with an exception, once
 * main has returned or thrown and every other thread that is not a daemon
 * has ended. When others are still alive, the thread ends, as on the Java
 * platform, so that threads joining it wake, and a daemon thread of its own
 * waits for the rest and ends the program.
 */
public final class RunMainThread extends Thread {
    private static final String MAIN = "main";
    private static final String MAIN_DESCRIPTOR = "([Ljava/lang/String;)V";

    private final String mainClass;
    private final String[] arguments;
    /** The program's exit status once main has ended; read by the ending thread after that. */
    private int status = 1;

    public RunMainThread(String mainClass, String[] arguments) {
        super("main");
        this.mainClass = mainClass;
        this.arguments = arguments;
        // Made before main runs, so that ending the program needs no memory
        // even when main leaves the heap full.
        Thread end = new ProgramEnd(this);
        start();
        end.start();
    }

    public void run() {
        try {
            callMain();
            status = 0;
        } catch (Throwable exception) {
            Thread.uncaughtException(this, exception);
        }
        // With no other thread to wait for, the program ends in this turn:
        // threads give up the processor only when they wait, so a daemon
        // that computes for ever would keep the ending thread from its turn.
        if (!ProgramThreads.anyAliveBut(this)) {
            Runtime_6.exit_fgg(status);
        }
    }

    /** Finds public static void main(String[]) of the main class and calls it. */
    private void callMain() {
        Reflect reflect = (Reflect) Reflect.reflectForName_llmm(mainClass);
        if (reflect == null) {
            throw new NoClassDefFoundError(mainClass);
        }
        Method main = reflect.findMethod(MAIN, MAIN_DESCRIPTOR);
        if (main == null || !main.isStatic()) {
            throw new NoSuchMethodError(MAIN);
        }
        Object[] values = {new Wrapper(arguments)};
        main.invoke(null, values);
    }

    /**
     * Waits for the main thread and then for every other thread that is not
     * a daemon, and ends the program with main's status. A daemon itself, it
     * is not among the threads it waits for.
     */
    private static final class ProgramEnd extends Thread {
        private final RunMainThread main;

        ProgramEnd(RunMainThread main) {
            super("program end");
            this.main = main;
            setDaemon(true);
        }

        public void run() {
            try {
                ProgramThreads.awaitAll();
            } finally {
                // Whatever went wrong above, the program ends: the exit
                // native needs no memory.
                Runtime_6.exit_fgg(main.status);
            }
        }
    }
}
