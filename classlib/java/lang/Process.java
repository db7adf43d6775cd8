package java.lang;

import java.io.InputStream;
import java.io.OutputStream;

/** A child process started by Runtime.exec or ProcessBuilder.start. */
public abstract class Process {
    public Process() {
    }

    /** Writes to the child's standard input. */
    public abstract OutputStream getOutputStream();

    /** Reads the child's standard output. */
    public abstract InputStream getInputStream();

    /** Reads the child's standard error. */
    public abstract InputStream getErrorStream();

    public abstract int waitFor() throws InterruptedException;

    public abstract int exitValue();

    public abstract void destroy();

    public Process destroyForcibly() {
        destroy();
        return this;
    }

    public boolean isAlive() {
        try {
            exitValue();
            return false;
        } catch (IllegalThreadStateException e) {
            return true;
        }
    }
}
