// Interrupts: of a sleeping thread, of a waiting thread (which holds the
// monitor again when it catches the exception), of a thread blocked in
// join, of a running thread that polls its flag, and of the current thread
// before it sleeps. The main thread makes sure each target has reached the
// point it interrupts, so the outcome does not depend on timing.
public class ThreadInterrupt {
    static volatile boolean started;
    static final Object lock = new Object();
    static String report;

    static void awaitStart() throws InterruptedException {
        while (!started) {
            Thread.sleep(1);
        }
        started = false;
    }

    static void sleeper() throws InterruptedException {
        Thread t = new Thread() {
            public void run() {
                started = true;
                try {
                    Thread.sleep(600000);
                    report = "sleeper woke normally";
                } catch (InterruptedException e) {
                    report = "sleeper interrupted, flag now " + isInterrupted();
                }
            }
        };
        t.start();
        awaitStart();
        t.interrupt();
        t.join();
        System.out.println(report);
    }

    static void waiter() throws InterruptedException {
        Thread t = new Thread() {
            public void run() {
                synchronized (lock) {
                    started = true;
                    lock.notifyAll();
                    try {
                        lock.wait();
                        report = "waiter woke normally";
                    } catch (InterruptedException e) {
                        report = "waiter interrupted, holds the monitor " + Thread.holdsLock(lock) + ", flag now "
                            + isInterrupted();
                    }
                }
            }
        };
        synchronized (lock) {
            t.start();
            while (!started) {
                lock.wait();
            }
            started = false;
            // The waiter released the monitor by waiting: it is in the wait set now.
            t.interrupt();
        }
        t.join();
        System.out.println(report);
    }

    static void joiner() throws InterruptedException {
        final Thread target = new Thread() {
            public void run() {
                synchronized (lock) {
                    try {
                        lock.wait();
                    } catch (InterruptedException e) {
                        report += "; target interrupted too";
                    }
                }
            }
        };
        Thread t = new Thread() {
            public void run() {
                started = true;
                try {
                    target.join();
                    report = "joiner returned normally";
                } catch (InterruptedException e) {
                    report = "joiner interrupted, target alive " + target.isAlive();
                }
            }
        };
        target.start();
        t.start();
        awaitStart();
        t.interrupt();
        t.join();
        target.interrupt();
        target.join();
        System.out.println(report);
    }

    static void spinner() throws InterruptedException {
        Thread t = new Thread() {
            public void run() {
                started = true;
                long spins = 0;
                while (!isInterrupted()) {
                    spins++;
                    if (spins % 1000 == 0) {
                        Thread.yield();
                    }
                }
                report = "spinner saw its flag, flag still " + isInterrupted() + ", interrupted() gives "
                    + Thread.interrupted() + " then " + Thread.interrupted();
            }
        };
        t.start();
        awaitStart();
        t.interrupt();
        t.join();
        System.out.println(report);
    }

    static void self() {
        Thread me = Thread.currentThread();
        me.interrupt();
        System.out.println("self interrupted " + me.isInterrupted());
        try {
            Thread.sleep(600000);
            System.out.println("slept");
        } catch (InterruptedException e) {
            System.out.println("sleep with the flag set throws at once, flag now " + me.isInterrupted());
        }
        me.interrupt();
        synchronized (lock) {
            try {
                lock.wait(600000);
                System.out.println("waited");
            } catch (InterruptedException e) {
                System.out.println("wait with the flag set throws at once, flag now " + me.isInterrupted());
            }
        }
    }

    public static void main(String[] args) throws InterruptedException {
        sleeper();
        waiter();
        joiner();
        spinner();
        self();
    }
}
