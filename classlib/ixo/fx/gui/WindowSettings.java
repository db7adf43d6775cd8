package ixo.fx.gui;

import ixo.fx.Rect;

/**
 * What a window is made from: its title, its bounds (a coordinate or size
 * of -1 is left to the machine, which centres a window without a position
 * and gives a window without a size the screen's) and the window flags to
 * set and to clear on top of the default ones. The machine reads these
 * fields by name.
 */
public class WindowSettings {
    public int flagsToClear;
    public int flagsToSet;
    public String title;
    public Rect bounds;
}
