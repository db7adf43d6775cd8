package java.lang.ref;

/**
 * The references whose referents became unreachable, oldest first. The first
 * field holds the machine's queue.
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
}
