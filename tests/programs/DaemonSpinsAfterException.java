// A program whose main ends with an exception ends with status 1 at once,
// though a daemon it started is ready to spin forever without yielding.
public class DaemonSpinsAfterException {
    static volatile long spins;

    public static void main(String[] args) {
        Thread spinner = new Thread("spinner") {
            public void run() {
                while (true) {
                    spins++;
                }
            }
        };
        spinner.setDaemon(true);
        spinner.start();
        System.out.println("spinner started");
        throw new IllegalStateException("main fails");
    }
}
