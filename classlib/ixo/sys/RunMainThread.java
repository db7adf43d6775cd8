package ixo.sys;

import ixo.reflect.Method;
import ixo.reflect.Reflect;

/**
 * The thread of the application's main method. The machine makes it with the
 * main class name and the program arguments once it has started.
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

    /** Finds public static void main(String[]) of the main class and calls it. */
    public void run() {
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
