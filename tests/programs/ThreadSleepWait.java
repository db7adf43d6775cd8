// Sleeps and their order, timed waits (on objects and arrays) that keep the
// monitor's recursion, joins with a time-out, the order in which notify
// wakes waiters, and interrupts of timed waits and joins and of a thread
// blocked entering a monitor. Times are only compared with generous bounds,
// and the main thread makes sure each thread has reached the point it acts
// on, so the output does not depend on timing.
//
// Four lines differ from the JDK, where the machine keeps its own rules
// (the "machine:" comments below say why):
//   int[].wait(-5) returned
//   wait(0) returned before the notify true
//   notified then interrupted: InterruptedException, flag false
//   sleep in a class initialiser: ixo.sys.InvalidThreadException
public class ThreadSleepWait {
    static final Object lock = new Object();
    static int arrived;
    static StringBuffer log = new StringBuffer();

    static long now() {
        return System.currentTimeMillis();
    }

    // wait(millis) when the nanoseconds are 0, else wait(millis, nanos).
    static void waitFor(long[] time) throws InterruptedException {
        if (time[1] == 0) {
            lock.wait(time[0]);
        } else {
            lock.wait(time[0], (int) time[1]);
        }
    }

    static String describeWait(long[] time) {
        return time[1] == 0 ? "wait(" + time[0] + ")" : "wait(" + time[0] + ", " + time[1] + ")";
    }

    static void print(String what, long start, long atLeast) {
        long took = now() - start;
        System.out.println(what + " took at least " + atLeast + " ms " + (took >= atLeast) + ", under 30 s "
            + (took < 30000));
    }

    // Waits until `count` threads have arrived at the object's monitor. A
    // thread counts its arrival while it holds the monitor and holds it until
    // it waits, so once this thread holds the monitor and sees the count, the
    // threads are in the wait set.
    static void awaitArrivals(Object on, int count) throws InterruptedException {
        while (true) {
            synchronized (on) {
                if (arrived >= count) {
                    return;
                }
            }
            Thread.sleep(1);
        }
    }

    // A started thread waiting on the object without a time-out; it logs its
    // name when it returns (and its flag when set), or that it was
    // interrupted, with its flag.
    static Thread waiter(final Object on, String name) throws InterruptedException {
        Thread t = new Thread(name) {
            public void run() {
                synchronized (on) {
                    arrived++;
                    try {
                        on.wait();
                        log.append(getName()).append(isInterrupted() ? ": returned, flag true " : " ");
                    } catch (InterruptedException e) {
                        log.append(getName()).append(": InterruptedException, flag ").append(isInterrupted());
                    }
                }
            }
        };
        int before = arrived;
        t.start();
        awaitArrivals(on, before + 1);
        return t;
    }

    static void sleeping() throws InterruptedException {
        long start = now();
        Thread.sleep(60);
        print("sleep(60)", start, 50);
        start = now();
        Thread.sleep(20, 500000);
        print("sleep(20, 500000)", start, 15);
        Thread.sleep(0);
        Thread.yield();
        System.out.println("sleep(0) and yield return");
        try {
            Thread.sleep(-1);
        } catch (IllegalArgumentException e) {
            System.out.println("sleep(-1): IllegalArgumentException");
        }

        // Sleepers wake in the order of their deadlines, not of their start.
        final StringBuffer woke = new StringBuffer();
        Thread[] sleepers = new Thread[3];
        final int[] millis = {700, 100, 400};
        for (int i = 0; i < sleepers.length; i++) {
            final int index = i;
            sleepers[i] = new Thread() {
                public void run() {
                    try {
                        Thread.sleep(millis[index]);
                        woke.append(millis[index]).append(' ');
                    } catch (InterruptedException e) {
                        woke.append("interrupted ");
                    }
                }
            };
            sleepers[i].start();
        }
        for (Thread t : sleepers) {
            t.join();
        }
        System.out.println("sleepers woke in the order " + woke.toString().trim());
    }

    static void timedWaits() throws InterruptedException {
        synchronized (lock) {
            synchronized (lock) {
                long start = now();
                lock.wait(80);
                print("wait(80)", start, 70);
                System.out.println("holds the monitor after the wait " + Thread.holdsLock(lock));
            }
            System.out.println("still holds it after one exit " + Thread.holdsLock(lock));
        }
        System.out.println("free after both exits " + !Thread.holdsLock(lock));
        synchronized (lock) {
            long start = now();
            lock.wait(30, 999999);
            print("wait(30, 999999)", start, 20);
            lock.notify();
            lock.notifyAll();
            System.out.println("notify with no waiter does nothing");
        }
        int[] numbers = new int[4];
        synchronized (numbers) {
            long start = now();
            numbers.wait(40);
            print("int[].wait(40)", start, 30);
        }
        try {
            numbers.notifyAll();
        } catch (IllegalMonitorStateException e) {
            System.out.println("int[].notifyAll without the monitor: IllegalMonitorStateException");
        }
    }

    static void notifyOrder() throws InterruptedException {
        arrived = 0;
        log.setLength(0);
        Thread[] waiters = {waiter(lock, "first"), waiter(lock, "second"), waiter(lock, "third")};
        // One notify at a time, each after the previous waiter has ended.
        for (Thread t : waiters) {
            synchronized (lock) {
                lock.notify();
            }
            t.join(30000);
        }
        System.out.println("notify woke " + log.toString().trim());

        String[] words = new String[2];
        arrived = 0;
        log.setLength(0);
        Thread[] arrayWaiters = {waiter(words, "a"), waiter(words, "b"), waiter(words, "c")};
        synchronized (words) {
            words.notifyAll();
        }
        for (Thread t : arrayWaiters) {
            t.join(30000);
        }
        System.out.println("String[].notifyAll woke " + log.length() / 2 + " of 3");
    }

    static void joins() throws InterruptedException {
        Thread sleeper = new Thread() {
            public void run() {
                try {
                    Thread.sleep(60000);
                } catch (InterruptedException e) {
                    log.append("sleeper interrupted");
                }
            }
        };
        sleeper.start();
        long start = now();
        sleeper.join(80);
        print("join(80) of a sleeping thread", start, 70);
        System.out.println("it is still alive " + sleeper.isAlive());
        log.setLength(0);
        sleeper.interrupt();
        start = now();
        sleeper.join(60000);
        System.out.println("join(60000) after the interrupt: " + log + ", alive " + sleeper.isAlive()
            + ", under 30 s " + (now() - start < 30000));

        // A timed join and a timed wait, each interrupted by this thread.
        arrived = 0;
        log.setLength(0);
        final Thread target = waiter(lock, "target");
        Thread joiner = new Thread() {
            public void run() {
                synchronized (lock) {
                    arrived++;
                }
                try {
                    target.join(60000);
                    log.append("joiner returned; ");
                } catch (InterruptedException e) {
                    log.append("timed join: InterruptedException, flag ").append(isInterrupted()).append("; ");
                }
            }
        };
        joiner.start();
        awaitArrivals(lock, 2);
        // The joiner counted its arrival before it joined; a few passes let it get there.
        Thread.sleep(20);
        joiner.interrupt();
        joiner.join();
        log.append("target alive ").append(target.isAlive()).append("; ");
        target.interrupt();
        target.join();
        System.out.println(log);
    }

    static void timedWaitInterrupted() throws InterruptedException {
        final int[] cell = new int[1];
        Thread t = new Thread() {
            public void run() {
                synchronized (cell) {
                    arrived++;
                    try {
                        cell.wait(60000);
                        System.out.println("timed array wait returned");
                    } catch (InterruptedException e) {
                        System.out.println("timed array wait: InterruptedException, holds the array "
                            + Thread.holdsLock(cell) + ", flag " + isInterrupted());
                    }
                }
            }
        };
        arrived = 0;
        t.start();
        awaitArrivals(cell, 1);
        long start = now();
        t.interrupt();
        t.join();
        System.out.println("interrupted waiter ended under 30 s " + (now() - start < 30000));
    }

    // An interrupt does not stop a thread that waits to enter a monitor: it
    // enters when the monitor is free and keeps its flag, which its next
    // sleep answers with InterruptedException.
    static void enteringInterrupted() throws InterruptedException {
        final String[] seen = new String[1];
        Thread t = new Thread() {
            public void run() {
                synchronized (lock) {
                    seen[0] = "entered, flag " + isInterrupted();
                }
                try {
                    Thread.sleep(60000);
                    seen[0] += ", slept";
                } catch (InterruptedException e) {
                    seen[0] += ", sleep: InterruptedException, flag " + isInterrupted();
                }
            }
        };
        synchronized (lock) {
            t.start();
            Thread.sleep(20);
            t.interrupt();
            System.out.println("entered while the monitor was held " + (seen[0] != null));
        }
        t.join();
        System.out.println(seen[0]);
    }

    static final class SleepsWhileInitialised {
        static String outcome;

        static {
            try {
                Thread.sleep(1);
                outcome = "slept";
            } catch (Throwable e) {
                outcome = e.getClass().getName();
            }
        }
    }

    static void machineRules() throws InterruptedException {
        // A negative time is refused before the monitor is looked at, by
        // every form of wait, and so is a nanosecond count out of range.
        long[][] badTimes = {{-5, 0}, {-1, 1}, {5, -1}, {5, 1000000}};
        for (long[] time : badTimes) {
            for (boolean owning : new boolean[] {true, false}) {
                try {
                    if (owning) {
                        synchronized (lock) {
                            waitFor(time);
                        }
                    } else {
                        waitFor(time);
                    }
                    System.out.println(describeWait(time) + " returned");
                } catch (IllegalArgumentException e) {
                    System.out.println(describeWait(time) + (owning ? " owning" : " not owning") + ": " + e);
                }
            }
        }
        // machine: an array's wait is the machine's own, which takes a
        // negative time as 0 (the JDK throws IllegalArgumentException).
        int[] array = new int[1];
        synchronized (array) {
            try {
                array.wait(-5);
                System.out.println("int[].wait(-5) returned");
            } catch (IllegalArgumentException e) {
                System.out.println("int[].wait(-5): IllegalArgumentException");
            }
        }

        // machine: wait(0) is a time-out that ends at the next scheduling
        // pass (the JDK waits until notified).
        final boolean[] notified = {false};
        Thread notifier = new Thread() {
            public void run() {
                try {
                    Thread.sleep(300);
                } catch (InterruptedException e) {
                }
                synchronized (lock) {
                    notified[0] = true;
                    lock.notifyAll();
                }
            }
        };
        synchronized (lock) {
            notifier.start();
            lock.wait(0);
            System.out.println("wait(0) returned before the notify " + !notified[0]);
        }
        notifier.join();

        // machine: a waiter interrupted after it was notified, while it waits
        // to own the monitor again, gets InterruptedException once it owns it
        // (the JDK returns normally with the flag set).
        arrived = 0;
        log.setLength(0);
        Thread late = waiter(lock, "notified then interrupted");
        synchronized (lock) {
            lock.notify();
            late.interrupt();
        }
        late.join();
        System.out.println(log.toString().trim());

        // machine: a class initialiser runs as a direct call outside any
        // thread's slice, which can never give up the processor (the JDK
        // sleeps).
        System.out.println("sleep in a class initialiser: " + SleepsWhileInitialised.outcome);
    }

    public static void main(String[] args) throws InterruptedException {
        sleeping();
        timedWaits();
        notifyOrder();
        joins();
        timedWaitInterrupted();
        enteringInterrupted();
        machineRules();
    }
}
