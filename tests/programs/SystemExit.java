// System.exit ends the program at once with its code: pending finally
// blocks do not run and a thread that still waits does not keep the
// program alive.
public class SystemExit {
    public static void main(String[] args) throws InterruptedException {
        final Object lock = new Object();
        Thread waiter = new Thread("waiter") {
            public void run() {
                synchronized (lock) {
                    try {
                        lock.wait();
                    } catch (InterruptedException e) {
                        System.out.println("waiter interrupted");
                    }
                }
                System.out.println("waiter ended");
            }
        };
        waiter.start();
        System.out.println("before exit");
        try {
            System.exit(3);
        } finally {
            System.out.println("finally after exit");
        }
        System.out.println("after exit");
    }
}
