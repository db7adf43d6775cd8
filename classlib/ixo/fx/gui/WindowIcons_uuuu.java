package ixo.fx.gui;

/** Holds the native that makes icon pairs; programs use Icons. */
public class WindowIcons_uuuu {
    private WindowIcons_uuuu() {
    }
}
