package java.lang.ref;

/**
 * A reference that does not keep its referent: once the referent becomes
 * unreachable the reference is cleared and queued.
 */
public class WeakReference<T> extends Reference<T> {
    private static final int KIND = 1;

    public WeakReference(T referent) {
        super(referent, null, KIND);
    }

    public WeakReference(T referent, ReferenceQueue<? super T> queue) {
        super(referent, queue, KIND);
    }
}
