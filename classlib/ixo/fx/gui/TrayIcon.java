package ixo.fx.gui;

/**
 * A window's icon in the notification area (the tray). A left click on it
 * posts a TRAY event to the window whose key code is id(). Field 1 holds
 * the machine's tray icon peer.
 */
public final class TrayIcon {
    int peer;
    private final NativeWindow_ddddee window;

    TrayIcon(NativeWindow_ddddee window) {
        this.window = window;
        peer = window.trayIcon_nn(0, 0, null, null, 0);
    }

    /** The id the tray events of this icon carry; 0 when the window has no peer. */
    public int id() {
        return peer;
    }

    /**
     * Shows the small icon of the icons with the tip (at most 63
     * characters are shown); null icons remove a shown icon. Answers
     * whether the window could show it.
     */
    public boolean show(Icons icons, String tip) {
        return window.trayIcon_nn(1, peer, icons, tip, 3) != 0;
    }

    /** Changes the tip alone. */
    public boolean setTip(String tip) {
        return window.trayIcon_nn(1, peer, null, tip, 2) != 0;
    }

    /** Takes the icon out of the tray. */
    public void remove() {
        window.trayIcon_nn(-1, peer, null, null, 0);
    }
}
