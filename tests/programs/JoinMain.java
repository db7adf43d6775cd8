// The main thread ends when main returns, before the program waits for its
// other threads: a thread that joins it wakes, one that polls isAlive sees
// false, a daemon that joins it wakes too, and the program ends with
// status 0 though that daemon then sleeps for ever.
public class JoinMain {
    static volatile boolean pollerSawEnd;
    static volatile boolean daemonSawEnd;

    public static void main(String[] args) throws Exception {
        final Thread main = Thread.currentThread();
        final Thread poller = new Thread("poller") {
            public void run() {
                try {
                    while (main.isAlive()) {
                        Thread.sleep(1);
                    }
                } catch (InterruptedException ignored) {
                }
                pollerSawEnd = true;
            }
        };
        Thread daemon = new Thread("daemon") {
            public void run() {
                try {
                    main.join();
                    daemonSawEnd = !main.isAlive();
                    Thread.sleep(3600000);
                } catch (InterruptedException ignored) {
                }
            }
        };
        daemon.setDaemon(true);
        Thread joiner = new Thread("joiner") {
            public void run() {
                try {
                    main.join();
                    System.out.println("main ended, alive=" + main.isAlive() + ", " + main);
                    poller.join();
                    System.out.println("the poller saw main end: " + pollerSawEnd);
                    while (!daemonSawEnd) {
                        Thread.sleep(1);
                    }
                    System.out.println("the daemon woke too");
                } catch (InterruptedException ignored) {
                }
            }
        };
        poller.start();
        daemon.start();
        joiner.start();
        Thread.sleep(100);
        System.out.println("main done, alive=" + main.isAlive() + ", " + main);
    }
}
