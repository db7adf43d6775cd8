// Threads that share counters guarded by synchronized blocks, synchronized
// instance and static methods and re-entered monitors. Every thread is
// joined before anything is printed, so the totals are exact.
public class ThreadCounter {
    static final int THREADS = 4;
    static final int ROUNDS = 20000;
    static final Object lock = new Object();
    static int blockCounter;
    static int staticCounter;
    static long reentrantCounter;

    int instanceCounter;

    synchronized void incrementInstance() {
        instanceCounter++;
    }

    static synchronized void incrementStatic() {
        staticCounter++;
    }

    static void incrementReentrant() {
        synchronized (lock) {
            synchronized (ThreadCounter.class) {
                synchronized (lock) {
                    reentrantCounter += 2;
                }
            }
        }
    }

    static class Worker extends Thread {
        final ThreadCounter shared;
        int ownCount;

        Worker(ThreadCounter shared, int id) {
            super("worker-" + id);
            this.shared = shared;
        }

        public void run() {
            for (int i = 0; i < ROUNDS; i++) {
                synchronized (lock) {
                    int read = blockCounter;
                    if (i % 1000 == 0) {
                        Thread.yield();
                    }
                    blockCounter = read + 1;
                }
                shared.incrementInstance();
                incrementStatic();
                incrementReentrant();
                ownCount++;
                if (i % 4096 == 0) {
                    Thread.yield();
                }
            }
        }
    }

    public static void main(String[] args) throws InterruptedException {
        ThreadCounter shared = new ThreadCounter();
        Worker[] workers = new Worker[THREADS];
        for (int i = 0; i < THREADS; i++) {
            workers[i] = new Worker(shared, i);
        }
        for (Worker w : workers) {
            w.start();
        }
        for (Worker w : workers) {
            w.join();
        }
        int own = 0;
        for (Worker w : workers) {
            own += w.ownCount;
            System.out.println(w.getName() + " counted " + w.ownCount + " alive " + w.isAlive());
        }
        System.out.println("block counter " + blockCounter);
        System.out.println("instance counter " + shared.instanceCounter);
        System.out.println("static counter " + staticCounter);
        System.out.println("reentrant counter " + reentrantCounter);
        System.out.println("sum of own counts " + own);
        System.out.println("main holds no lock " + !Thread.holdsLock(lock));
    }
}
