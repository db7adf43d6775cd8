package ixo.fx;

/**
 * A rectangle: position and size. The machine reads and writes the four
 * fields by position (x, y, width, height first), so they stay first.
 */
public class Rect {
    public int x;
    public int y;
    public int width;
    public int height;

    public Rect() {
    }

    public Rect(int x, int y, int width, int height) {
        this.x = x;
        this.y = y;
        this.width = width;
        this.height = height;
    }

    public String toString() {
        return "(" + x + ", " + y + ", " + width + " x " + height + ")";
    }
}
