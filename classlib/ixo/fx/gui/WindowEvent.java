package ixo.fx.gui;

/**
 * An event of a window. The machine fills the nine fields from
 * rawEventType on, in this order, and reads them back when an event is
 * posted: the type, its value, a rectangle or point, a key code, the
 * modifiers and an object (the text of a text or files event, the object
 * of a posted one).
 */
public class WindowEvent {
    public static final int PAINT = 1;
    public static final int RESIZE = 2;
    public static final int KEY = 3;
    public static final int MOUSE = 4;
    public static final int WINDOW = 5;
    public static final int TEXT = 8;
    public static final int OBJECT = 9;
    public static final int TRAY = 10;

    /** Window event values: close request, activated, deactivated. */
    public static final int CLOSE_REQUEST = 50;
    public static final int ACTIVATED = 51;
    public static final int DEACTIVATED = 52;

    /** In the modifiers of a posted event: queue it last, not first. */
    public static final int POST_LAST = 0x2000;

    public int rawEventType;
    public int value;
    public int x;
    public int y;
    public int width;
    public int height;
    public int keyCode;
    public int modifiers;
    public Object payload;

    public WindowEvent() {
    }

    public WindowEvent(int type, int value, Object payload) {
        this.rawEventType = type;
        this.value = value;
        this.payload = payload;
    }

    public String toString() {
        return "event " + rawEventType + "/" + value + " (" + x + ", " + y + ", " + width + " x " + height + ")"
            + " key " + keyCode + " modifiers " + modifiers + (payload == null ? "" : " " + payload);
    }
}
