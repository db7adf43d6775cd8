/**
 * The sample application: what the machine runs when it is started without
 * a main class. It shows green threads handing work through a monitor and
 * prints what they computed.
 */
public class StartIxo {
    private static final int WORKERS = 3;
    private static final int NUMBERS = 200000;

    private int next = 1;
    private long total;
    private int finished;

    /** Hands out the next number, or 0 when all are taken. */
    private synchronized int take() {
        return next <= NUMBERS ? next++ : 0;
    }

    private synchronized void report(long sum) {
        total += sum;
        finished++;
        notifyAll();
    }

    private synchronized long waitForWorkers() throws InterruptedException {
        while (finished < WORKERS) {
            wait();
        }
        return total;
    }

    public static void main(String[] args) throws InterruptedException {
        System.out.println("Ixo VM sample application");
        final StartIxo shared = new StartIxo();
        for (int i = 0; i < WORKERS; i++) {
            new Thread(new Runnable() {
                public void run() {
                    long sum = 0;
                    for (int n = shared.take(); n != 0; n = shared.take()) {
                        sum += (long) n * n;
                    }
                    shared.report(sum);
                }
            }, "worker-" + i).start();
        }
        long total = shared.waitForWorkers();
        System.out.println(WORKERS + " green threads summed the squares of 1.." + NUMBERS + ": " + total);
        StringBuilder text = new StringBuilder();
        for (int i = 0; i < args.length; i++) {
            text.append(i == 0 ? "" : " ").append(args[i]);
        }
        System.out.println("arguments: " + (args.length == 0 ? "(none)" : text.toString()));
    }
}
