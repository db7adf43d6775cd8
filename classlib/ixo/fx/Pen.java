package ixo.fx;

/**
 * How lines are drawn: colour, style, thickness and miter limit. The
 * machine reads the four fields by position. The style's low byte is the
 * dash kind (SOLID, DASHED, DOTTED); the cap and join bits are added to it.
 */
public class Pen {
    public static final int SOLID = 0;
    public static final int DASHED = 1;
    public static final int DOTTED = 2;
    public static final int CAP_FLAT = 0x100;
    public static final int CAP_SQUARE = 0x200;
    public static final int CAP_ROUND = 0x300;
    public static final int JOIN_BEVEL = 0x1000;
    public static final int JOIN_MITER = 0x2000;
    public static final int JOIN_ROUND = 0x3000;

    public Color color;
    public int style;
    public int thickness;
    public float miterLimit;

    public Pen(Color color, int thickness) {
        this(color, SOLID, thickness, 0);
    }

    public Pen(Color color, int style, int thickness, float miterLimit) {
        this.color = color;
        this.style = style;
        this.thickness = thickness;
        this.miterLimit = miterLimit;
    }
}
