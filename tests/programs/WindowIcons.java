// Runs on the windowed build (headless) driven by an input script
// (WindowIcons.script, named by WindowIcons.env): gives the window icons
// made from pixel buffers, makes a cursor of an image, shows a tray icon
// and prints the click the script makes on it, then removes the icon when
// the script asks the window to close.
import ixo.fx.PixelBuffer;
import ixo.fx.gui.Icons;
import ixo.fx.gui.TrayIcon;
import ixo.fx.gui.Window;
import ixo.fx.gui.WindowEvent;

public class WindowIcons {
    static PixelBuffer square(int size, int argb) {
        PixelBuffer image = new PixelBuffer(size, size);
        for (int i = 0; i < size * size; i++) {
            image.buffer[i] = argb;
        }
        return image;
    }

    public static void main(String[] args) {
        Window window = new Window();
        window.open("Icons", 100, 100, 200, 100);
        PixelBuffer large = square(32, 0xFF2040C0);
        PixelBuffer small = square(16, 0x80C04020);
        // The preferred entry is null: sizes without an image of their own
        // would take the first image instead.
        Icons icons = new Icons(new Object[] {null, large, small}, 0);
        window.setIcons(icons);
        int cursor = window.cursorFromImage(small, 3, 4);
        System.out.println("cursor made: " + (cursor != 0));
        window.setCursor(cursor);
        TrayIcon tray = window.trayIcon();
        System.out.println("tray shown: " + tray.show(icons, "Icons at work"));
        while (true) {
            WindowEvent event = window.nextEvent(20000);
            if (event == null) {
                System.out.println("no more events");
                break;
            }
            if (event.rawEventType == WindowEvent.TRAY) {
                System.out.println("tray clicked: " + (event.keyCode == tray.id()));
            } else if (event.rawEventType == WindowEvent.WINDOW && event.value == WindowEvent.CLOSE_REQUEST) {
                tray.remove();
                System.out.println("close requested");
                window.close();
                break;
            }
        }
    }
}
