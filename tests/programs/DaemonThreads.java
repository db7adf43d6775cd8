// The program ends when its last thread that is not a daemon has ended;
// daemons are not waited for, whether they sleep or keep spinning, and a
// thread takes its daemon status from the thread that makes it.
public class DaemonThreads {
    static volatile long spins;
    static volatile String childStatus;

    public static void main(String[] args) throws InterruptedException {
        Thread sleeper = new Thread("sleeper") {
            public void run() {
                childStatus = "a daemon's child is a daemon: " + new Thread("child").isDaemon();
                try {
                    Thread.sleep(3600000);
                } catch (InterruptedException ignored) {
                }
                System.out.println("not reached: the sleeper woke");
            }
        };
        sleeper.setDaemon(true);
        Thread spinner = new Thread("spinner") {
            public void run() {
                while (true) {
                    spins++;
                    Thread.yield();
                }
            }
        };
        spinner.setDaemon(true);
        System.out.println("new threads are daemons: " + new Thread().isDaemon());
        sleeper.start();
        spinner.start();
        try {
            sleeper.setDaemon(false);
        } catch (IllegalThreadStateException expected) {
            System.out.println("a started thread keeps its daemon status");
        }
        // Main ends first; this worker keeps the program alive until it has
        // seen the spinner run.
        new Thread("worker") {
            public void run() {
                while (spins < 1000) {
                    Thread.yield();
                }
                try {
                    Thread.sleep(200);
                } catch (InterruptedException ignored) {
                }
                System.out.println("worker done, the spinner ran");
            }
        }.start();
        while (childStatus == null) {
            Thread.sleep(1);
        }
        System.out.println(childStatus);
        System.out.println("main done");
    }
}
