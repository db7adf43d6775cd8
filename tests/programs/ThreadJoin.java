// Thread life cycle: names, isAlive before, during and after the run,
// join on finished, unstarted and nested threads, a Runnable run directly
// on the calling thread, starting a thread twice, and an uncaught exception
// in a thread that does not stop the program.
public class ThreadJoin {
    static final class Summer implements Runnable {
        final int from, to;
        long result;
        String ranOn;

        Summer(int from, int to) {
            this.from = from;
            this.to = to;
        }

        public void run() {
            ranOn = Thread.currentThread().getName();
            for (int i = from; i <= to; i++) {
                result += i;
            }
        }
    }

    static volatile boolean release;

    public static void main(String[] args) throws InterruptedException {
        System.out.println("main thread " + Thread.currentThread().getName());

        Summer[] parts = {new Summer(1, 1000), new Summer(1001, 2000), new Summer(2001, 3000)};
        Thread[] threads = new Thread[parts.length];
        for (int i = 0; i < parts.length; i++) {
            threads[i] = new Thread(parts[i], "summer-" + i);
            System.out.println(threads[i].getName() + " alive before start " + threads[i].isAlive());
        }
        for (Thread t : threads) {
            t.start();
        }
        long total = 0;
        for (int i = 0; i < threads.length; i++) {
            threads[i].join();
            total += parts[i].result;
            System.out.println(threads[i].getName() + " ran on " + parts[i].ranOn + ", alive after join "
                + threads[i].isAlive() + ", result " + parts[i].result);
        }
        System.out.println("total " + total);
        threads[0].join();
        System.out.println("join of a finished thread returns");

        Summer direct = new Summer(1, 10);
        direct.run();
        System.out.println("run called directly ran on " + direct.ranOn + " result " + direct.result);

        Thread unstarted = new Thread(direct);
        unstarted.join();
        System.out.println("join of an unstarted thread returns, alive " + unstarted.isAlive());

        final Thread blocker = new Thread("blocker") {
            public void run() {
                while (!release) {
                    try {
                        Thread.sleep(1);
                    } catch (InterruptedException e) {
                        return;
                    }
                }
            }
        };
        blocker.start();
        System.out.println("blocker alive while blocked " + blocker.isAlive());
        final String[] seen = new String[1];
        Thread outer = new Thread("outer") {
            public void run() {
                Thread inner = new Thread("inner") {
                    public void run() {
                        seen[0] = getName() + " ran";
                        release = true;
                    }
                };
                inner.start();
                try {
                    inner.join();
                    blocker.join();
                } catch (InterruptedException e) {
                    seen[0] = "interrupted";
                }
                seen[0] += ", outer joined inner and blocker";
            }
        };
        outer.start();
        outer.join(60000);
        System.out.println(seen[0] + ", outer alive " + outer.isAlive() + ", blocker alive " + blocker.isAlive());

        Thread renamed = new Thread(new Summer(1, 1));
        renamed.setName("renamed");
        renamed.start();
        try {
            renamed.start();
            System.out.println("second start accepted");
        } catch (IllegalThreadStateException e) {
            System.out.println("second start: IllegalThreadStateException");
        }
        renamed.join();
        System.out.println(renamed.getName() + " finished");

        Thread failing = new Thread("failing") {
            public void run() {
                throw new IllegalStateException("thrown in a thread");
            }
        };
        failing.start();
        failing.join();
        System.out.println("main goes on after the uncaught exception in " + failing.getName());
    }
}
