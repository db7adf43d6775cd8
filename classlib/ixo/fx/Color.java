package ixo.fx;

/**
 * A colour: red, green, blue and alpha from 0 to 255. The machine reads the
 * four fields by position, so they stay first.
 */
public class Color {
    public int red;
    public int green;
    public int blue;
    public int alpha;

    public Color(int red, int green, int blue) {
        this(red, green, blue, 255);
    }

    public Color(int red, int green, int blue, int alpha) {
        this.red = red;
        this.green = green;
        this.blue = blue;
        this.alpha = alpha;
    }

    /** The colour as one 0xAARRGGBB word. */
    public int argb() {
        return (alpha << 24) | (red << 16) | (green << 8) | blue;
    }
}
