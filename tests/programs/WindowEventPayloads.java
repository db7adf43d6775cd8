// Runs on the windowed build (headless): events posted by the program come
// back with their object whatever their type says (a window or text event
// carries text only when the machine made it), and event objects whose
// fields from rawEventType on are not eight ints and an object are refused
// before anything is read or written. Also the host's message box and beep.
import ixo.fx.gui.NativeWindow_ddddee;
import ixo.fx.gui.Window;
import ixo.fx.gui.WindowEvent;

public class WindowEventPayloads {
    // An int where the object belongs.
    static class ShortEvent {
        public int rawEventType;
        public int value;
        public int x;
        public int y;
        public int width;
        public int height;
        public int keyCode;
        public int modifiers;
        public int payload;
    }

    // An object among the ints.
    static class MixedEvent {
        public int rawEventType;
        public Object value;
        public int x;
        public int y;
        public int width;
        public int height;
        public int keyCode;
        public int modifiers;
        public Object payload;
    }

    public static void main(String[] args) {
        Window window = new Window();
        window.open("Payloads", 0, 0, 40, 40, 0, Window.FLAG_VISIBLE);
        window.post(new WindowEvent(WindowEvent.WINDOW, 56, Integer.valueOf(42)), true);
        window.post(new WindowEvent(WindowEvent.TEXT, 150, new StringBuilder("built")), true);
        window.post(new WindowEvent(WindowEvent.OBJECT, 1, null), true);
        for (int i = 0; i < 3; i++) {
            WindowEvent event = window.nextEvent(-1);
            Object payload = event.payload;
            System.out.println(event.rawEventType + "/" + event.value + ": "
                + (payload == null ? "null" : payload.getClass().getName() + " " + payload));
        }

        NativeWindow_ddddee natives = new NativeWindow_ddddee();
        natives.peer_llllm();
        Object[] wrong = {new ShortEvent(), new MixedEvent(), "not an event"};
        for (int i = 0; i < wrong.length; i++) {
            try {
                natives.getEvent_ffffg(wrong[i], 0);
                System.out.println("read into " + wrong[i].getClass().getName());
            } catch (IllegalArgumentException e) {
                System.out.println("get refused: " + e.getMessage());
            }
            try {
                natives.postEvent_eeeff(wrong[i]);
                System.out.println("posted " + wrong[i].getClass().getName());
            } catch (IllegalArgumentException e) {
                System.out.println("post refused: " + e.getMessage());
            }
        }
        try {
            natives.getEvent_ffffg(null, 0);
        } catch (NullPointerException e) {
            System.out.println("no event object: NullPointerException");
        }
        window.close();

        // A message box without title and text shows placeholders (headless:
        // on standard error) and answers OK; a beep of type 0 succeeds.
        System.out.println("message box answered " + Window.messageBox(null, null, 0));
        System.out.println("beep " + Window.beep(0));
    }
}
