package java.lang.ref;

/**
 * A reference that is queued once its referent becomes unreachable, so a
 * program learns of the referent's end. It never answers the referent;
 * the machine keeps the referent until the reference is cleared.
 */
public class PhantomReference<T> extends Reference<T> {
    private static final int KIND = 2;

    public PhantomReference(T referent, ReferenceQueue<? super T> queue) {
        super(referent, queue, KIND);
    }

    public T get() {
        return null;
    }
}
