// Runs on the windowed build (headless): opens a window, waits for its
// first paint and closes it. When the file "hold" exists in the working
// directory (the splash screen's test puts it there), the program first
// waits for the file "go" and, once its window has painted, for the file
// "done", so that another process can look at the windows in between.
import java.io.File;
import ixo.fx.gui.Window;
import ixo.fx.gui.WindowEvent;

public class WindowSplash {
    static void waitFor(String name) throws InterruptedException {
        for (int i = 0; i < 600 && !new File(name).exists(); i++) {
            Thread.sleep(50);
        }
    }

    public static void main(String[] args) throws InterruptedException {
        boolean held = new File("hold").exists();
        if (held) {
            waitFor("go");
        }
        Window window = new Window();
        window.open("Splash test", 10, 10, 120, 80);
        WindowEvent event;
        do {
            event = window.nextEvent(5000);
        } while (event != null && event.rawEventType != WindowEvent.PAINT);
        System.out.println(event != null ? "window painted" : "no paint");
        if (held) {
            waitFor("done");
        }
        window.close();
        System.out.println("closed");
    }
}
