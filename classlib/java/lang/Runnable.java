package java.lang;

/** Code to run, for example on a thread. */
public interface Runnable {
    void run();
}
