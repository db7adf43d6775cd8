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
            ProgramThreads.awaitOthers(this);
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
}
