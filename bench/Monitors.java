// Monitors: synchronized blocks and methods entered without contention
// (recursively too, and on many different objects), a counter shared by
// a few threads that take turns on one lock, and a producer and a consumer
// handing items over with wait and notify.
public class Monitors {
    static final class Counter {
        private long value;

        synchronized void add(long amount) {
            value += amount;
        }

        synchronized long get() {
            return value;
        }

        // Re-enters its own monitor through add.
        synchronized void addTwice(long amount) {
            add(amount);
            add(amount);
        }
    }

    static synchronized int staticStep(int x) {
        return x * 31 + 7;
    }

    // A one-slot buffer: put waits while full, take while empty.
    static final class Slot {
        private int item;
        private boolean full;

        synchronized void put(int value) throws InterruptedException {
            while (full) {
                wait();
            }
            item = value;
            full = true;
            notify();
        }

        synchronized int take() throws InterruptedException {
            while (!full) {
                wait();
            }
            full = false;
            notify();
            return item;
        }
    }

    static long uncontended(int rounds) {
        Counter counter = new Counter();
        Object[] locks = new Object[64];
        for (int i = 0; i < locks.length; i++) {
            locks[i] = new Object();
        }
        long sum = 0;
        int x = 1;
        for (int i = 0; i < rounds; i++) {
            counter.add(i & 7);
            counter.addTwice(1);
            x = staticStep(x);
            synchronized (locks[i & 63]) {
                sum += x & 15;
            }
        }
        return sum + counter.get();
    }

    static long shared(int threads, final int rounds) throws InterruptedException {
        final Counter counter = new Counter();
        Thread[] workers = new Thread[threads];
        for (int t = 0; t < threads; t++) {
            final int step = t + 1;
            workers[t] = new Thread() {
                public void run() {
                    for (int i = 0; i < rounds; i++) {
                        synchronized (counter) {
                            counter.add(step);
                        }
                    }
                }
            };
            workers[t].start();
        }
        for (Thread worker : workers) {
            worker.join();
        }
        return counter.get();
    }

    static long handOver(final int items) throws InterruptedException {
        final Slot slot = new Slot();
        Thread producer = new Thread() {
            public void run() {
                try {
                    for (int i = 1; i <= items; i++) {
                        slot.put(i);
                    }
                } catch (InterruptedException e) {
                    System.out.println("interrupted");
                }
            }
        };
        producer.start();
        long sum = 0;
        for (int i = 0; i < items; i++) {
            sum += slot.take();
        }
        producer.join();
        return sum;
    }

    public static void main(String[] args) throws InterruptedException {
        int scale = args.length > 0 ? Integer.parseInt(args[0]) : 1;
        long checksum = uncontended(1500000 * scale);
        checksum = checksum * 31 + shared(4, 200000 * scale);
        checksum = checksum * 31 + handOver(20000 * scale);
        System.out.println("monitors " + checksum);
    }
}
