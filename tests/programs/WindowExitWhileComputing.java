// Runs on the windowed build (headless): System.exit ends the program with
// its code while a window is open and the code that asked for the exit goes
// on computing where it cannot yield (a message asked for while a dying
// thread's uncaught exception is reported).
import ixo.fx.gui.Window;

public class WindowExitWhileComputing {
    static volatile long spins;

    static class Farewell extends RuntimeException {
        public String getMessage() {
            System.out.println("exit requested");
            try {
                System.exit(3);
            } catch (Throwable ignored) {
            }
            while (true) {
                spins++;
            }
        }
    }

    public static void main(String[] args) throws InterruptedException {
        Window window = new Window();
        window.open("Still open", -1, -1, 200, 100);
        System.out.println("window open");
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
