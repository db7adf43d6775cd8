import java.lang.ref.PhantomReference;
import java.lang.ref.Reference;
import java.lang.ref.ReferenceQueue;
import java.lang.ref.WeakReference;

// A thousand weak and a thousand phantom references whose referents are
// dropped at once, all on one queue: collections bring every one of them
// through it, each once. References that are dropped with their referents
// are never queued, as on the JDK.
public class ManyReferences {
    static final int COUNT = 1000;

    // Made in a method of its own, so that no local variable of the caller
    // still holds a referent.
    static Reference<?>[] makeReferences(ReferenceQueue<Object> queue) {
        Reference<?>[] references = new Reference<?>[2 * COUNT];
        for (int i = 0; i < COUNT; i++) {
            references[2 * i] = new WeakReference<Object>(new Object(), queue);
            references[2 * i + 1] = new PhantomReference<Object>(new int[4], queue);
        }
        return references;
    }

    static void dropped(ReferenceQueue<Object> queue) {
        for (int i = 0; i < COUNT; i++) {
            new WeakReference<Object>(new Object(), queue);
            new PhantomReference<Object>(new int[4], queue);
        }
    }

    static int indexOf(Reference<?>[] references, Reference<?> reference) {
        for (int i = 0; i < references.length; i++) {
            if (references[i] == reference) {
                return i;
            }
        }
        return -1;
    }

    public static void main(String[] args) throws InterruptedException {
        ReferenceQueue<Object> queue = new ReferenceQueue<Object>();
        Reference<?>[] references = makeReferences(queue);
        boolean[] seen = new boolean[references.length];
        int weak = 0;
        int phantom = 0;
        int wrong = 0;
        for (int round = 0; round < 300 && weak + phantom + wrong < references.length; round++) {
            System.gc();
            Thread.sleep(10);
            for (Reference<?> r = queue.poll(); r != null; r = queue.poll()) {
                int at = indexOf(references, r);
                if (at < 0 || seen[at]) {
                    wrong++;
                    continue;
                }
                seen[at] = true;
                if (at % 2 == 0) {
                    weak++;
                } else {
                    phantom++;
                }
                r.clear();
            }
        }
        int cleared = 0;
        for (Reference<?> r : references) {
            if (r.get() == null) {
                cleared++;
            }
        }
        System.out.println("weak queued " + weak + ", phantom queued " + phantom + ", queued wrongly " + wrong
            + ", cleared " + cleared);

        ReferenceQueue<Object> unwatched = new ReferenceQueue<Object>();
        dropped(unwatched);
        int queued = 0;
        for (int round = 0; round < 5; round++) {
            System.gc();
            Thread.sleep(10);
            for (Reference<?> r = unwatched.poll(); r != null; r = unwatched.poll()) {
                queued++;
            }
        }
        System.out.println("dropped references queued " + queued);
    }
}
