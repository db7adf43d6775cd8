// A main that ends with an exception ends the main thread too: its report
// comes first, then a thread that joined main wakes and goes on, and the
// program waits for that thread and ends with status 1.
public class JoinMainAfterException {
    public static void main(String[] args) throws Exception {
        final Thread main = Thread.currentThread();
        Thread joiner = new Thread("joiner") {
            public void run() {
                try {
                    main.join();
                    System.out.println("main ended, alive=" + main.isAlive());
                    Thread.sleep(100);
                } catch (InterruptedException ignored) {
                }
                System.out.println("joiner done");
            }
        };
        joiner.start();
        Thread.sleep(100);
        System.out.println("main fails");
        throw new IllegalStateException("main fails");
    }
}
