package java.lang.ref;

/**
 * A reference that keeps its referent while memory lasts: the machine
 * clears and queues it only when an allocation finds no room or the
 * program asks for a collection (System.gc).
 */
public class SoftReference<T> extends Reference<T> {
    private static final int KIND = 0;

    public SoftReference(T referent) {
        super(referent, null, KIND);
    }

    public SoftReference(T referent, ReferenceQueue<? super T> queue) {
        super(referent, queue, KIND);
    }
}
