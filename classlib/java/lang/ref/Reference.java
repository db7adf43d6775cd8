package java.lang.ref;

/**
 * A reference to an object that does not keep it reachable in every case.
 * The machine reads the fields by position: the queue to put the reference
 * on (null once it is there), the referent, the kind (0: kept while memory
 * lasts; 2: queued when the referent becomes unreachable, the referent kept
 * until cleared; other: cleared and queued when the referent becomes
 * unreachable) and whether the reference has been queued.
 */
public class Reference<T> {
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

    public void clear() {
        referenceOp_aaaaZg(this, CLEAR);
    }

    public boolean isEnqueued() {
        return enqueued != 0;
    }

    public boolean enqueue() {
        if (queue == null) {
            return false;
        }
        referenceOp_aaaaZg(this, ENQUEUE);
        return true;
    }
}
