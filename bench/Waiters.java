// Many threads (2000 times the scale factor) wait on one monitor: first all
// of them are woken by one notifyAll, then again one at a time by notify,
// and last each leaves the wait set by its own time-out. Prints how many
// were woken each way.
public class Waiters {
    static int COUNT = 2000;
    static final Object lock = new Object();
    static int waiting;
    // The waiters woken in each round.
    static final int[] woken = new int[3];
    static int round;

    static final class Waiter extends Thread {
        public void run() {
            try {
                synchronized (lock) {
                    for (int r = 0; r < 2; r++) {
                        waiting++;
                        int mine = round;
                        while (round == mine) {
                            lock.wait();
                        }
                        woken[r]++;
                    }
                    waiting++;
                    lock.wait(1);
                    woken[2]++;
                }
            } catch (InterruptedException e) {
                System.out.println("interrupted");
            }
        }
    }

    // Sleeps until `count` threads have come to wait.
    static void awaitWaiting(int count) throws InterruptedException {
        while (true) {
            synchronized (lock) {
                if (waiting == count) {
                    return;
                }
            }
            Thread.sleep(5);
        }
    }

    // Sleeps until every waiter of the round has been woken.
    static void awaitWoken(int which) throws InterruptedException {
        while (true) {
            synchronized (lock) {
                if (woken[which] == COUNT) {
                    return;
                }
            }
            Thread.sleep(5);
        }
    }

    public static void main(String[] args) throws InterruptedException {
        COUNT *= args.length > 0 ? Integer.parseInt(args[0]) : 1;
        for (int i = 0; i < COUNT; i++) {
            new Waiter().start();
        }
        awaitWaiting(COUNT);
        synchronized (lock) {
            round++;
            lock.notifyAll();
        }
        awaitWoken(0);
        System.out.println("woken by notifyAll: " + woken[0]);
        awaitWaiting(2 * COUNT);
        synchronized (lock) {
            round++;
            for (int i = 0; i < COUNT; i++) {
                lock.notify();
            }
        }
        awaitWoken(1);
        System.out.println("woken by notify: " + woken[1]);
        awaitWoken(2);
        System.out.println("timed out: " + woken[2]);
    }
}
