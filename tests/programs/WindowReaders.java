// Runs on the windowed build (headless): several threads read one window's
// events. Two wait without a limit and a third with a short one; after the
// third has given up, each of two posted events reaches one of the two that
// still wait, so neither is stranded.
import ixo.fx.gui.Window;
import ixo.fx.gui.WindowEvent;

public class WindowReaders {
    static final String[] got = new String[2];

    static Thread reader(final Window window, final int index) {
        Thread thread = new Thread(new Runnable() {
            public void run() {
                while (true) {
                    WindowEvent event = window.nextEvent(-1);
                    if (event != null && event.rawEventType == WindowEvent.OBJECT) {
                        synchronized (got) {
                            got[index] = String.valueOf(event.payload);
                        }
                        return;
                    }
                }
            }
        }, "reader-" + index);
        thread.start();
        return thread;
    }

    public static void main(String[] args) throws InterruptedException {
        Window window = new Window();
        window.open("Readers", 0, 0, 40, 40, 0, Window.FLAG_VISIBLE);
        Thread first = reader(window, 0);
        Thread second = reader(window, 1);
        Thread.sleep(50);
        WindowEvent timed = window.nextEvent(10);
        while (timed != null) {
            timed = window.nextEvent(10);
        }
        System.out.println("the timed reader gave up");
        window.post(new WindowEvent(WindowEvent.OBJECT, 1, "a"), true);
        window.post(new WindowEvent(WindowEvent.OBJECT, 2, "b"), true);
        first.join(5000);
        second.join(5000);
        synchronized (got) {
            if (first.isAlive() || second.isAlive()) {
                System.out.println("a reader is stranded: " + got[0] + " " + got[1]);
                System.exit(1);
            }
            boolean inOrder = got[0].compareTo(got[1]) < 0;
            System.out.println("the readers got " + (inOrder ? got[0] + " " + got[1] : got[1] + " " + got[0]));
        }
        window.close();
    }
}
