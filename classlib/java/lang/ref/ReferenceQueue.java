package java.lang.ref;

/**
 * The references whose referents became unreachable, oldest first. The first
 * field holds the machine's queue; the machine wakes the threads waiting on
 * this object when it queues a reference.
 */
public class ReferenceQueue<T> {
    private static final int CREATE = 2;
    private static final int POLL = 5;

    private int queue;

    public ReferenceQueue() {
        Reference.referenceOp_aaaaZg(this, CREATE);
    }

    /** The oldest queued reference, or null. */
    public Reference poll() {
        return (Reference) Reference.referenceOp_aaaaZg(this, POLL);
    }

    /** Waits until a reference is queued and takes it off. */
    public Reference remove() throws InterruptedException {
        return remove(0);
    }

    /**
     * Waits at most timeout milliseconds (0: without limit) for a queued
     * reference and takes it off; null when none came in time.
     */
    public Reference remove(long timeout) throws InterruptedException {
        if (timeout < 0) {
            throw new IllegalArgumentException("Negative timeout value");
        }
        synchronized (this) {
            long deadline = System.currentTimeMillis() + timeout;
            while (true) {
                Reference reference = poll();
                if (reference != null) {
                    return reference;
                }
                if (timeout == 0) {
                    wait();
                    continue;
                }
                long left = deadline - System.currentTimeMillis();
                if (left <= 0) {
                    return null;
                }
                wait(left);
            }
        }
    }
}
