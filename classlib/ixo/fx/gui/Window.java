package ixo.fx.gui;

import ixo.fx.Rect;

/**
 * A top-level window of the windowed build: open it with a title and
 * bounds, show, move and close it, and read its events. Bounds of -1 are
 * left to the machine (see WindowSettings). Window flags: see the FLAG_
 * constants; a window gets the default ones unless told otherwise.
 */
public class Window {
    public static final int FLAG_VISIBLE = 0x2;
    public static final int FLAG_CAPTION = 0x8;
    public static final int FLAG_RESIZABLE = 0x40;
    public static final int FLAG_TOPMOST = 0x10000;

    private final NativeWindow_ddddee nativeWindow;
    /** False on a machine without windows (the console build). */
    private final boolean supported;

    public Window() {
        this(new WindowSurface());
    }

    /** A window for the surface, which keeps it. */
    public Window(WindowSurface surface) {
        nativeWindow = surface.nativeWindow;
        supported = nativeWindow.peer_llllm() != 0;
    }

    /** Makes the window with the default flags, shown. */
    public void open(String title, int x, int y, int width, int height) {
        open(title, x, y, width, height, 0, 0);
    }

    public void open(String title, int x, int y, int width, int height, int flagsToSet, int flagsToClear) {
        WindowSettings settings = new WindowSettings();
        settings.title = title;
        settings.bounds = new Rect(x, y, width, height);
        settings.flagsToSet = flagsToSet;
        settings.flagsToClear = flagsToClear;
        nativeWindow.applyWindowSettings12(settings);
    }

    /** Whether this machine opens windows at all. */
    public boolean isSupported() {
        return supported;
    }

    /** A graphics that draws on the window's client area. */
    public ixo.fx.Graphics graphics() {
        return new ixo.fx.Graphics(nativeWindow);
    }

    /** An image of the window's device format. */
    public ixo.fx.Image createImage(int width, int height) {
        return new ixo.fx.Image(width, height, nativeWindow);
    }

    public void show(boolean visible) {
        nativeWindow.window_eef(visible);
    }

    /** Sets and clears window flags; answers the flags now in force. */
    public int setFlags(int set, int clear) {
        return nativeWindow.flags_fg(set, clear);
    }

    /** Moves and sizes the whole window (frame included). */
    public void move(int x, int y, int width, int height) {
        nativeWindow.bounds_oo(x, y, width, height);
    }

    /** Moves and sizes the window so that its client area has these bounds. */
    public void moveClient(int x, int y, int width, int height) {
        nativeWindow.bounds_eeeeff(x, y, width, height);
    }

    /** The window's bounds on the screen. */
    public Rect bounds() {
        Rect rect = new Rect();
        nativeWindow.getWindowBounds_rrrrrrrrrrrrrrrrrrssssssssssssssssssssssssssssssssss(rect);
        return rect;
    }

    /** The client area: its offset inside the window and its size. */
    public Rect clientArea() {
        Rect rect = new Rect();
        nativeWindow.area_rrs(rect);
        return rect;
    }

    /** The screen the window is on. */
    public Rect screen() {
        Rect rect = new Rect();
        nativeWindow.bounds_f(0, rect, false);
        return rect;
    }

    public String title() {
        return nativeWindow.windowText1(null, true);
    }

    public void setTitle(String title) {
        nativeWindow.windowText1(title, false);
    }

    /**
     * The next event, waiting at most timeoutMillis for one (0: not at all;
     * negative: until one comes); null when none came or the window was
     * closed.
     */
    public WindowEvent nextEvent(long timeoutMillis) {
        WindowEvent event = new WindowEvent();
        return nativeWindow.getEvent_ffffg(event, timeoutMillis) != 0 ? event : null;
    }

    /**
     * Posts an event to the window's own queue: first in line, or with
     * last at the end.
     */
    public void post(WindowEvent event, boolean last) {
        if (last) {
            event.modifiers |= WindowEvent.POST_LAST;
        }
        nativeWindow.postEvent_eeeff(event);
    }

    public boolean hasPendingEvent() {
        return nativeWindow.hasPendingEvents();
    }

    /** Closes the window; waiting readers get no further events. */
    public void close() {
        nativeWindow.close_a();
    }

    /** Shows a message box; answers the button pressed. */
    public static int messageBox(String title, String message, int type) {
        return ixo.sys.Host_C.messageBox_hhhhh(title, message, type);
    }

    public static boolean beep(int type) {
        return ixo.sys.Host_C.beep_fffffffffffg(type);
    }

    /**
     * Opens a text-input box over the window; answers the id of its handle.
     * The box ends with a TEXT event (TextInput.TEXT_ENDED).
     */
    public int textInput(TextInput input) {
        return nativeWindow.textInput_ffgggggggggggggggggggggg(input);
    }

    /** Repaints the text-input box of the handle. */
    public static void redrawTextInput(int handle) {
        new PeerAction_kkkkkkllll(handle).runPeerAction_OOPPPPPPP();
    }

    /** The state of a key by the machine's code: 0x8000 while it is down. */
    public int keyState(int code) {
        return nativeWindow.getKeyState_ghhh(code);
    }

    /** Switches the acceptance of dropped files. */
    public void acceptFiles(boolean accept) {
        nativeWindow.showState_L(accept ? 0x10000 : 0x20000);
    }

    /** A system cursor by code (0 arrow, 1 wait, 2 text, 3 hand, ...); 0 for none. */
    public int loadCursor(int code) {
        return nativeWindow.loadCursor_nnnnn(code);
    }

    public void setCursor(int cursor) {
        nativeWindow.setCursor_nnnnn(cursor);
    }

    /**
     * Adds or moves the cursor area with the id (0 for a new one; answers
     * its id); cursor -1 removes it, 0 removes all.
     */
    public int setCursorArea(int id, int x, int y, int width, int height, int cursor) {
        return nativeWindow.cursorArea_UU(id, x, y, width, height, cursor);
    }

    /** Makes the icons the window's (and its class's) large and small icons. */
    public void setIcons(Icons icons) {
        nativeWindow.icon_nooo(icons, 1);
    }

    /**
     * A cursor made from the image data object, with its hot spot at (x, y);
     * for setCursor and setCursorArea. 0 when none could be made.
     */
    public int cursorFromImage(Object image, int x, int y) {
        return nativeWindow.windowIconImagey(image, x, y);
    }

    /** A new tray icon of the window, not shown yet. */
    public TrayIcon trayIcon() {
        return new TrayIcon(nativeWindow);
    }
}
