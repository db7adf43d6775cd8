package ixo.sys;

import ixo.reflect.Method;
import ixo.reflect.Reflect;

/**
 * The thread of the application's main method. The machine makes it with the
 * main class name and the program arguments once it has started. When main
 * has returned and every other thread of the program has ended, the program
 * ends: with status 0, or 1 when main ended with an exception.
 */
public final class RunMainThread extends Thread {
    private static final String MAIN = "main";
    private static final String MAIN_DESCRIPTOR = "([Ljava/lang/String;)V";
    // Machine parameter: the number of live green threads.
    private static final int LIVE_THREADS = 201;
    // The threads that never end by themselves: this one and the finaliser.
    private static final int MACHINE_THREADS = 2;
    private static final long POLL_MILLIS = 1;

    private final String mainClass;
    private final String[] arguments;

    public RunMainThread(String mainClass, String[] arguments) {
        super("main");
        this.mainClass = mainClass;
        this.arguments = arguments;
        start();
    }

    public void run() {
        int status = 1;
        try {
            try {
                callMain();
                status = 0;
            } catch (Throwable exception) {
                Thread.uncaughtException(this, exception);
            }
            waitForOtherThreads();
        } finally {
            // Whatever went wrong above (even while reporting, with the heap
            // full), the program ends: the exit native needs no memory.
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

    private static void waitForOtherThreads() {
        while (Vm.vmParameterDD(LIVE_THREADS, 0, true) > MACHINE_THREADS) {
            try {
                Thread.sleep(POLL_MILLIS);
            } catch (InterruptedException ignored) {
            }
        }
    }
}
