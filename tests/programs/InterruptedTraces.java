// An InterruptedException delivered to a thread that sleeps or waits is
// raised in the native it gave up the processor in: the trace's first
// frame is that native and the program's own frame shows the line of the
// call. (The machine writes a native frame as Class.name(File:<native
// method>), so this output is the machine's, not the JDK's.)
import java.io.ByteArrayOutputStream;
import java.io.PrintStream;

public class InterruptedTraces {
    static final Object lock = new Object();

    // The first frame and the frames of this program, one per line.
    static void show(String what, Throwable e) {
        ByteArrayOutputStream bytes = new ByteArrayOutputStream();
        e.printStackTrace(new PrintStream(bytes));
        String text = bytes.toString();
        int line = 0;
        for (int start = 0, end; (end = text.indexOf('\n', start)) >= 0; start = end + 1, line++) {
            String frame = text.substring(start, end).trim();
            if (line == 0) {
                System.out.println(what + ": " + frame);
            } else if (line == 1 || frame.indexOf("InterruptedTraces") >= 0) {
                System.out.println("  " + frame);
            }
        }
    }

    static Thread start(final boolean waits) {
        Thread thread = new Thread() {
            public void run() {
                try {
                    if (waits) {
                        synchronized (lock) {
                            lock.wait();
                        }
                    } else {
                        Thread.sleep(60000);
                    }
                } catch (InterruptedException e) {
                    show(waits ? "wait" : "sleep", e);
                }
            }
        };
        thread.start();
        return thread;
    }

    public static void main(String[] args) throws InterruptedException {
        for (boolean waits : new boolean[] {false, true}) {
            Thread thread = start(waits);
            Thread.sleep(50);
            thread.interrupt();
            thread.join();
        }
    }
}
