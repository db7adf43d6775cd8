// Runs on the windowed build (headless) driven by an input script
// (WindowInput.script, named by WindowInput.env): prints the key, mouse,
// drop and close events (and the last size) the window receives, opens a
// text-input box beside the point clicked and prints the text typed into it, and ends when
// the script asks the window to close.
import ixo.fx.Rect;
import ixo.fx.gui.TextInput;
import ixo.fx.gui.Window;
import ixo.fx.gui.WindowEvent;
import ixo.sys.Vm;

public class WindowInput {
    // Machine parameter 100: how long a mouse move is held for merging.
    private static final int HOLD_MOUSE_MOVES = 100;

    public static void main(String[] args) {
        // A held move that comes due is handed out ahead of the queued
        // records, so on a slow run it could overtake the key events
        // before it: moves go straight to the queue here.
        Vm.vmParameterDD(HOLD_MOUSE_MOVES, -1, false);
        Window window = new Window();
        window.open("Input", 100, 100, 200, 100);
        window.acceptFiles(true);
        boolean boxOpened = false;
        // Resizes are held back by the queue until they settle, so their
        // place among the other events varies: the last one is printed at
        // the end.
        String size = null;
        while (true) {
            WindowEvent event = window.nextEvent(20000);
            if (event == null) {
                System.out.println("no more events");
                break;
            }
            switch (event.rawEventType) {
                case WindowEvent.KEY:
                    System.out.println((event.value == 100 ? "pressed " : "released ") + event.keyCode
                        + " modifiers " + event.modifiers);
                    break;
                case WindowEvent.MOUSE:
                    System.out.println("mouse " + event.value + " at " + event.x + ", " + event.y);
                    if (event.value == 202 && event.x >= 0 && !boxOpened) {
                        boxOpened = true;
                        int handle = window.textInput(new TextInput(TextInput.SELECT_ALL, "type here",
                            new Rect(event.x + 50, event.y, 120, 20)));
                        Window.redrawTextInput(handle);
                        System.out.println("text input opened");
                    }
                    break;
                case WindowEvent.RESIZE:
                    size = event.width + " x " + event.height;
                    break;
                case WindowEvent.TEXT:
                    System.out.println("text ended with code " + event.modifiers + ": " + event.payload);
                    break;
                case WindowEvent.WINDOW:
                    if (event.value == 56) {
                        System.out.println("files dropped at " + event.x + ", " + event.y + ": " + event.payload);
                    } else if (event.value == WindowEvent.CLOSE_REQUEST) {
                        System.out.println("close requested, size " + size);
                        window.close();
                        return;
                    }
                    break;
                default:
                    break;
            }
        }
    }
}
