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

    public Process exec(String command) throws java.io.IOException {
        return exec(command, null, null);
    }

    public Process exec(String command, String[] envp) throws java.io.IOException {
        return exec(command, envp, null);
    }

    /** The command is split at white space into the program and its arguments. */
    public Process exec(String command, String[] envp, java.io.File dir) throws java.io.IOException {
        if (command.length() == 0) {
            throw new IllegalArgumentException("Empty command");
        }
        java.util.StringTokenizer words = new java.util.StringTokenizer(command);
        String[] cmdarray = new String[words.countTokens()];
        for (int i = 0; words.hasMoreTokens(); i++) {
            cmdarray[i] = words.nextToken();
        }
        return exec(cmdarray, envp, dir);
    }

    public Process exec(String[] cmdarray) throws java.io.IOException {
        return exec(cmdarray, null, null);
    }

    public Process exec(String[] cmdarray, String[] envp) throws java.io.IOException {
        return exec(cmdarray, envp, null);
    }

    /** envp entries are "name=value" and make up the child's whole environment. */
    public Process exec(String[] cmdarray, String[] envp, java.io.File dir) throws java.io.IOException {
        return ixo.sys.NativeProcess_ZZZZZYa.start((String[]) cmdarray.clone(), envp, dir);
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
