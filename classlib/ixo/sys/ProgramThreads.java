package ixo.sys;

/**
 * The started threads that are not daemons: the program lives while one of
 * them does. The machine's count of live threads takes in daemons and its
 * own threads too, so Thread.start lists each thread that keeps the program
 * alive here (the main thread among them), and the program's ending thread
 * waits on the list before the program ends. Ended threads leave the list
 * when it is full or waited on, so it holds about as many threads as are
 * alive.
 */
public final class ProgramThreads {
    private static final int FIRST_CAPACITY = 8;

    private static Thread[] threads = new Thread[FIRST_CAPACITY];
    private static int count;

    private ProgramThreads() {
    }

    /** Lists a thread that has just started and is not a daemon. */
    public static synchronized void started(Thread thread) {
        if (thread == null) {
            throw new NullPointerException();
        }
        if (count == threads.length) {
            dropEnded();
            // Growing while more than half are alive keeps a full list from being swept at every start.
            if (count > threads.length / 2) {
                Thread[] larger = new Thread[threads.length * 2];
                System.arraycopy(threads, 0, larger, 0, count);
                threads = larger;
            }
        }
        threads[count++] = thread;
    }

    /**
     * Waits until every listed thread has ended, including those they start
     * meanwhile. Interrupts do not end the wait.
     */
    static void awaitAll() {
        for (Thread next = firstAlive(); next != null; next = firstAlive()) {
            try {
                next.join();
            } catch (InterruptedException ignored) {
            }
        }
    }

    /** Whether a listed thread other than the one given is alive. */
    static synchronized boolean anyAliveBut(Thread thread) {
        dropEnded();
        return count > 1 || (count == 1 && threads[0] != thread);
    }

    /** A listed thread that is alive; null when none is. */
    private static synchronized Thread firstAlive() {
        dropEnded();
        return count == 0 ? null : threads[0];
    }

    private static void dropEnded() {
        int kept = 0;
        for (int i = 0; i < count; i++) {
            if (threads[i].isAlive()) {
                threads[kept++] = threads[i];
            }
        }
        for (int i = kept; i < count; i++) {
            threads[i] = null;
        }
        count = kept;
    }
}
