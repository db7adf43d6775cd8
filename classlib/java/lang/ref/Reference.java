package java.lang.ref;

/**
 * A reference to an object that does not keep it reachable in every case.
 * The machine reads the fields by position: the queue to put the reference
 * on (null once it is there), the referent, the kind (0: kept while memory
 * lasts; 2: queued when the referent becomes unreachable, the referent kept
 * until cleared; other: cleared and queued when the referent becomes
 * unreachable) and whether the reference is on its queue (no longer once
 * it has been taken off).
 */
public abstract class Reference<T> {
    private static final int REGISTER = 0;
    private static final int ENQUEUE = 1;
    private static final int CLEAR = 6;

    private ReferenceQueue<? super T> queue;
    private T referent;
    private int kind;
    private int enqueued;

    protected Reference(T referent, ReferenceQueue<? super T> queue, int kind) {
        this.queue = queue;
        this.referent = referent;
        this.kind = kind;
        referenceOp_aaaaZg(this, REGISTER);
    }

    public T get() {
        return referent;
    }

    /** Drops the referent without queueing the reference. */
    public void clear() {
        referenceOp_aaaaZg(this, CLEAR);
    }

    /** Whether the reference is on its queue: queued and not yet taken off. */
    public boolean isEnqueued() {
        return enqueued != 0;
    }

    /**
     * Clears the reference and puts it on its queue. False when it has no
     * queue or was queued before; the machine empties the queue field of a
     * reference it queues, so a field still set means it could not.
     */
    public boolean enqueue() {
        clear();
        if (queue == null) {
            return false;
        }
        referenceOp_aaaaZg(this, ENQUEUE);
        return queue == null;
    }
}
