// System.exit ends the program with its code whatever the code that asked
// for it does next. Here the exit is asked for by an exception's message
// while the dying thread's uncaught exception is reported; the code catches
// whatever follows the request and keeps computing.
public class ExitWhileComputing {
    static volatile long spins;

    static class Farewell extends RuntimeException {
        public String getMessage() {
            System.out.println("exit requested");
            try {
                System.exit(4);
            } catch (Throwable ignored) {
            }
            while (true) {
                spins++;
            }
        }
    }

    public static void main(String[] args) throws InterruptedException {
        Thread worker = new Thread("worker") {
            public void run() {
                throw new Farewell();
            }
        };
        worker.start();
        worker.join();
        System.out.println("not reached");
    }
}
