// Runs on the windowed build (headless): opens a 200x100 window without a
// position, which is centred on the 1024x768 screen, reads its events (its
// first size, its activation, and a front-posted event ahead of one posted
// to the end), waits
// on a hidden window with zero, positive and negative time-outs (a reader
// without a time-out wakes when the window closes), moves the window,
// closes it and ends with 0.
import ixo.fx.Rect;
import ixo.fx.gui.Window;
import ixo.fx.gui.WindowEvent;

public class WindowLifecycle {
    public static void main(String[] args) throws InterruptedException {
        Window window = new Window();
        window.open("Lifecycle", -1, -1, 200, 100);
        System.out.println("screen " + window.screen());
        Rect client = window.clientArea();
        Rect bounds = window.bounds();
        System.out.println("window " + bounds);
        System.out.println("client area " + client);
        System.out.println("client on the screen at " + (bounds.x + client.x) + ", " + (bounds.y + client.y));
        System.out.println("title " + window.title());
        window.setTitle("Renamed");
        System.out.println("title " + window.title());

        // Two events posted by the program: one to the end of the queue, then
        // one to its front, which overtakes it. Paints and sizes that the
        // window system makes meanwhile may come between them.
        window.post(new WindowEvent(WindowEvent.OBJECT, 1, "posted last"), true);
        window.post(new WindowEvent(WindowEvent.OBJECT, 2, "posted first"), false);
        String size = null;
        boolean activated = false;
        String posted = "";
        while (size == null || !activated || posted.length() < 2) {
            WindowEvent event = window.nextEvent(5000);
            if (event == null) {
                System.out.println("no more events");
                break;
            }
            if (event.rawEventType == WindowEvent.RESIZE && size == null) {
                size = event.width + " x " + event.height;
            } else if (event.rawEventType == WindowEvent.WINDOW && event.value == WindowEvent.ACTIVATED) {
                activated = true;
            } else if (event.rawEventType == WindowEvent.OBJECT) {
                posted += event.value;
                System.out.println("posted event " + event.value + ": " + event.payload);
            }
        }
        System.out.println("resized to " + size);
        System.out.println("activated " + activated);

        Window hidden = new Window();
        hidden.open("Hidden", 10, 10, 50, 50, 0, Window.FLAG_VISIBLE);
        System.out.println("zero wait " + hidden.nextEvent(0));
        System.out.println("short wait " + hidden.nextEvent(30));
        System.out.println("pending " + hidden.hasPendingEvent());
        hidden.post(new WindowEvent(WindowEvent.OBJECT, 1, "last"), true);
        System.out.println("pending " + hidden.hasPendingEvent());
        System.out.println("endless wait " + hidden.nextEvent(-1).payload);
        // An interrupt ends a wait, and so does closing the window.
        final Window waited = hidden;
        Thread interrupted = new Thread("interrupted reader") {
            public void run() {
                try {
                    System.out.println("interrupted reader got " + waited.nextEvent(-1));
                } catch (Exception e) {
                    System.out.println("interrupted reader: " + e.getClass().getName());
                }
            }
        };
        interrupted.start();
        Thread.sleep(50);
        interrupted.interrupt();
        interrupted.join();
        Thread reader = new Thread("reader") {
            public void run() {
                System.out.println("reader woke with " + waited.nextEvent(-1));
            }
        };
        reader.start();
        Thread.sleep(50);
        hidden.close();
        reader.join();

        window.move(20, 30, 300, 200);
        System.out.println("moved to " + window.bounds());
        window.close();
        System.out.println("after close " + window.nextEvent(-1));
        System.out.println("bounds after close " + window.bounds());
    }
}
