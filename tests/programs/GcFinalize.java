// Finalisation: dropped objects whose class declares finalize() are
// finalised once each after a collection, with what they reach intact;
// an exception thrown by finalize is ignored and finalisation goes on; an
// object that makes itself reachable again in finalize survives with its
// fields, and once dropped again it is not finalised a second time.
// Finalisers run on a thread of their own, so the program waits for them
// for a bounded time.
public class GcFinalize {
    static final int TRACKED = 50;

    static final Object lock = new Object();
    static int finalized;
    static long idSum;
    static int damaged;
    static int throwers;
    static int phoenixRuns;
    static Phoenix saved;

    static final class Tracked {
        final int id;
        final int[] data;

        Tracked(int id) {
            this.id = id;
            this.data = new int[id % 7 + 1];
            data[data.length - 1] = id;
        }

        protected void finalize() {
            synchronized (lock) {
                finalized++;
                idSum += id;
                if (data[data.length - 1] != id) {
                    damaged++;
                }
            }
        }
    }

    static final class Thrower {
        protected void finalize() {
            synchronized (lock) {
                throwers++;
            }
            throw new IllegalStateException("thrown by finalize");
        }
    }

    static final class Phoenix {
        final String name;
        final int[] data = {3, 1, 4, 1, 5};

        Phoenix(String name) {
            this.name = name;
        }

        protected void finalize() {
            synchronized (lock) {
                phoenixRuns++;
                saved = this;
            }
        }
    }

    // Made in methods of their own, so that no local variable of the
    // caller still holds them.
    static void dropTracked() {
        for (int i = 0; i < TRACKED; i++) {
            new Tracked(i);
            if (i % 10 == 0) {
                new Thrower();
            }
        }
    }

    static void dropPhoenix() {
        new Phoenix("phoenix " + Integer.toString(7));
    }

    // Collects and sleeps until the counter (0 finalized, 1 throwers, 2
    // phoenixRuns) reaches the target, for at most about `tries` rounds;
    // answers the counter.
    static int collectUntil(int counter, int target, int tries) throws InterruptedException {
        for (int i = 0; ; i++) {
            int value;
            synchronized (lock) {
                value = counter == 0 ? finalized : counter == 1 ? throwers : phoenixRuns;
            }
            if (value >= target || i == tries) {
                return value;
            }
            System.gc();
            Thread.sleep(10);
        }
    }

    public static void main(String[] args) throws InterruptedException {
        dropTracked();
        collectUntil(0, TRACKED, 300);
        collectUntil(1, TRACKED / 10, 300);
        synchronized (lock) {
            System.out.println("finalized " + finalized + " of " + TRACKED + ", id sum " + idSum + ", damaged "
                + damaged + ", throwing finalizers run " + throwers);
        }

        dropPhoenix();
        collectUntil(2, 1, 300);
        Phoenix phoenix;
        synchronized (lock) {
            phoenix = saved;
            saved = null;
        }
        int sum = 0;
        for (int value : phoenix.data) {
            sum += value;
        }
        System.out.println("resurrected: finalize ran " + phoenixRuns + " time, " + phoenix.name + ", data sum "
            + sum);
        phoenix = null;
        collectUntil(2, 2, 30);
        synchronized (lock) {
            System.out.println("dropped again: finalize ran " + phoenixRuns + " time, saved " + saved
                + ", finalized " + finalized);
        }
    }
}
