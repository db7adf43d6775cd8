import java.lang.ref.PhantomReference;
import java.lang.ref.Reference;
import java.lang.ref.ReferenceQueue;
import java.lang.ref.SoftReference;
import java.lang.ref.WeakReference;

// References across collections: the Reference methods themselves; weak
// references to dropped objects are cleared and come through their queue
// (poll, remove with a timeout, and remove in a thread that waits before
// the collection), while those to reachable objects keep answering them; a
// soft reference keeps its referent across the collections that allocation
// brings about (not across System.gc(), which on this machine clears soft
// references too, as memory pressure does); a phantom reference never
// answers its referent and is queued once it is dropped; references that
// are themselves unreachable are never queued. The JDK queues references
// after the collection, so the program polls for a bounded time.
public class GcReferences {
    static final class Payload {
        final int id;
        final int[] data = new int[8];

        Payload(int id) {
            this.id = id;
            data[id % 8] = id;
        }

        boolean intact(int expected) {
            return id == expected && data[id % 8] == id;
        }
    }

    // The references to dropped objects are made in methods of their own,
    // so that no local variable of the caller still holds the referent.
    static WeakReference<Payload> weakToDropped(int id, ReferenceQueue<Payload> queue) {
        return new WeakReference<Payload>(new Payload(id), queue);
    }

    static SoftReference<Payload> softToDropped(int id, ReferenceQueue<Payload> queue) {
        return new SoftReference<Payload>(new Payload(id), queue);
    }

    static PhantomReference<Payload> phantomToDropped(int id, ReferenceQueue<Payload> queue) {
        return new PhantomReference<Payload>(new Payload(id), queue);
    }

    // Collects and polls until a reference comes through the queue; null
    // when none came within about three seconds.
    static Reference<?> collectAndPoll(ReferenceQueue<Payload> queue) throws InterruptedException {
        for (int i = 0; i < 300; i++) {
            System.gc();
            Reference<?> reference = queue.poll();
            if (reference != null) {
                return reference;
            }
            Thread.sleep(10);
        }
        return null;
    }

    static void methods() throws InterruptedException {
        ReferenceQueue<Payload> queue = new ReferenceQueue<Payload>();
        Payload payload = new Payload(1);
        WeakReference<Payload> cleared = new WeakReference<Payload>(payload, queue);
        System.out.println("get " + (cleared.get() == payload) + ", enqueued " + cleared.isEnqueued());
        cleared.clear();
        System.out.println("after clear: get " + cleared.get() + ", enqueued " + cleared.isEnqueued()
            + ", queue " + queue.poll());

        WeakReference<Payload> queued = new WeakReference<Payload>(payload, queue);
        boolean first = queued.enqueue();
        System.out.println("enqueue " + first + ": get " + queued.get() + ", enqueued " + queued.isEnqueued()
            + ", again " + queued.enqueue());
        System.out.println("poll answers it " + (queue.poll() == queued) + ", enqueued " + queued.isEnqueued()
            + ", enqueue after poll " + queued.enqueue() + ", queue " + queue.poll());
        WeakReference<Payload> noQueue = new WeakReference<Payload>(payload);
        System.out.println("enqueue without a queue " + noQueue.enqueue() + ", get " + noQueue.get());
        PhantomReference<Payload> phantom = new PhantomReference<Payload>(payload, queue);
        System.out.println("phantom get " + phantom.get() + ", enqueued " + phantom.isEnqueued());
        try {
            queue.remove(-1);
        } catch (IllegalArgumentException e) {
            System.out.println("remove(-1): " + e.getMessage());
        }
        System.out.println("remove(20) on an empty queue " + queue.remove(20));
        System.out.println("payload intact " + payload.intact(1));
    }

    static void weak() throws InterruptedException {
        ReferenceQueue<Payload> queue = new ReferenceQueue<Payload>();
        Payload kept = new Payload(2);
        WeakReference<Payload> toKept = new WeakReference<Payload>(kept, queue);
        WeakReference<Payload> toDropped = weakToDropped(3, queue);
        Reference<?> reference = collectAndPoll(queue);
        System.out.println("weak: the dropped one came through the queue " + (reference == toDropped)
            + ", cleared " + (toDropped.get() == null) + ", enqueued " + toDropped.isEnqueued());
        System.out.println("weak: the kept one answers it " + (toKept.get() == kept) + ", intact "
            + toKept.get().intact(2) + ", enqueued " + toKept.isEnqueued() + ", queue " + queue.poll());
    }

    static void soft() {
        ReferenceQueue<Payload> queue = new ReferenceQueue<Payload>();
        SoftReference<Payload> soft = softToDropped(4, queue);
        boolean whole = churn();
        Payload referent = soft.get();
        System.out.println("soft: kept while garbage is collected " + (referent != null && referent.intact(4))
            + ", garbage whole " + whole + ", enqueued " + soft.isEnqueued() + ", queue " + queue.poll());
    }

    // Some 25 MB of garbage, which the machine collects many times on the
    // way, in few allocations (so it stays quick when each one collects);
    // answers whether every array was whole.
    static boolean churn() {
        boolean whole = true;
        for (int i = 0; i < 400; i++) {
            int[] garbage = new int[16384];
            garbage[i] = i;
            whole &= garbage[i] == i && garbage.length == 16384;
        }
        return whole;
    }

    static void phantom() throws InterruptedException {
        ReferenceQueue<Payload> queue = new ReferenceQueue<Payload>();
        PhantomReference<Payload> phantom = phantomToDropped(5, queue);
        Reference<?> reference = collectAndPoll(queue);
        System.out.println("phantom: came through the queue " + (reference == phantom) + ", get "
            + phantom.get());
        phantom.clear();
    }

    // Weak references to 200 objects, of which every tenth stays reachable,
    // and 50 more that are themselves dropped with their referents.
    static void many() throws InterruptedException {
        ReferenceQueue<Payload> queue = new ReferenceQueue<Payload>();
        Payload[] strong = new Payload[20];
        WeakReference<Payload>[] references = makeMany(queue, strong);
        for (int i = 0; i < 50; i++) {
            weakToDropped(1000 + i, queue);
        }
        boolean[] seen = new boolean[references.length];
        int queued = 0;
        int wrong = 0;
        for (int round = 0; round < 300 && queued + wrong < 180; round++) {
            System.gc();
            Thread.sleep(10);
            for (Reference<?> r = queue.poll(); r != null; r = queue.poll()) {
                int at = indexOf(references, r);
                if (at < 0 || seen[at] || at % 10 == 0) {
                    wrong++;
                } else {
                    seen[at] = true;
                    queued++;
                }
            }
        }
        int cleared = 0;
        int answering = 0;
        for (int i = 0; i < references.length; i++) {
            Payload referent = references[i].get();
            if (referent == null) {
                cleared++;
            } else if (i % 10 == 0 && referent == strong[i / 10] && referent.intact(i)) {
                answering++;
            }
        }
        System.out.println("many: cleared " + cleared + ", still answering " + answering + ", queued " + queued
            + ", queued wrongly " + wrong);
    }

    @SuppressWarnings("unchecked")
    static WeakReference<Payload>[] makeMany(ReferenceQueue<Payload> queue, Payload[] strong) {
        WeakReference<Payload>[] references = new WeakReference[200];
        for (int i = 0; i < references.length; i++) {
            Payload payload = new Payload(i);
            references[i] = new WeakReference<Payload>(payload, queue);
            if (i % 10 == 0) {
                strong[i / 10] = payload;
            }
        }
        return references;
    }

    static int indexOf(Object[] array, Object value) {
        for (int i = 0; i < array.length; i++) {
            if (array[i] == value) {
                return i;
            }
        }
        return -1;
    }

    static volatile Reference<?> removed;

    static void removal() throws InterruptedException {
        ReferenceQueue<Payload> timed = new ReferenceQueue<Payload>();
        WeakReference<Payload> toDropped = weakToDropped(6, timed);
        Reference<?> reference = null;
        for (int i = 0; i < 10 && reference == null; i++) {
            System.gc();
            reference = timed.remove(300);
        }
        System.out.println("remove(timeout) answers the dropped one " + (reference == toDropped));

        final ReferenceQueue<Payload> waited = new ReferenceQueue<Payload>();
        WeakReference<Payload> awaited = weakToDropped(7, waited);
        Thread remover = new Thread("remover") {
            public void run() {
                try {
                    removed = waited.remove();
                } catch (InterruptedException e) {
                    removed = null;
                }
            }
        };
        remover.start();
        Thread.sleep(20);
        for (int i = 0; i < 300 && remover.isAlive(); i++) {
            System.gc();
            remover.join(10);
        }
        if (remover.isAlive()) {
            remover.interrupt();
            remover.join();
        }
        System.out.println("remove() in a waiting thread answers the dropped one " + (removed == awaited));
    }

    public static void main(String[] args) throws InterruptedException {
        methods();
        weak();
        soft();
        phantom();
        many();
        removal();
    }
}
