// Ten thousand threads park in wait() on one monitor, half of them with a
// long time-out, and are let go in two rounds: half by as many notify()
// calls, the rest by one notifyAll(). Each woken thread takes a permit, so a
// wake without one sends it back to wait. Then the main thread joins them
// all.
public class ManyWaiters {
    static final int COUNT = 10000;
    static final Object lock = new Object();
    static int waiting;
    static int permits;
    static int taken;

    static final class Waiter extends Thread {
        final boolean timed;

        Waiter(boolean timed) {
            this.timed = timed;
        }

        public void run() {
            try {
                synchronized (lock) {
                    waiting++;
                    while (permits == 0) {
                        if (timed) {
                            lock.wait(600000);
                        } else {
                            lock.wait();
                        }
                    }
                    permits--;
                    taken++;
                }
            } catch (InterruptedException e) {
                System.out.println("interrupted");
            }
        }
    }

    // Sleeps until the count read under the lock reaches `value`.
    static void await(boolean waiters, int value) throws InterruptedException {
        while (true) {
            synchronized (lock) {
                if ((waiters ? waiting : taken) == value) {
                    return;
                }
            }
            Thread.sleep(1);
        }
    }

    public static void main(String[] args) throws InterruptedException {
        Thread[] threads = new Thread[COUNT];
        for (int i = 0; i < COUNT; i++) {
            threads[i] = new Waiter(i % 2 == 0);
            threads[i].start();
        }
        await(true, COUNT);
        System.out.println("waiting: " + COUNT);
        synchronized (lock) {
            permits += COUNT / 2;
            for (int i = 0; i < COUNT / 2; i++) {
                lock.notify();
            }
        }
        await(false, COUNT / 2);
        System.out.println("woken by notify: " + taken);
        synchronized (lock) {
            permits += COUNT / 2;
            lock.notifyAll();
        }
        await(false, COUNT);
        System.out.println("woken by notify and notifyAll: " + taken);
        int alive = 0;
        for (Thread thread : threads) {
            thread.join();
            if (thread.isAlive()) {
                alive++;
            }
        }
        System.out.println("joined, alive: " + alive);
    }
}
