package ixo.sys.options;

/**
 * Options an application gives the machine: when the static vmOptions holds
 * an instance whose singleWindowed is set, the machine runs the application
 * in a single window.
 */
public class VMOptions {
    public static VMOptions vmOptions;

    public boolean singleWindowed;
}
