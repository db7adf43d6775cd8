package ixo.fx;

/**
 * How areas are filled: a colour and a style. The machine reads the two
 * fields by position.
 */
public class Brush {
    public Color color;
    public int style;

    public Brush(Color color) {
        this.color = color;
        this.style = 1;
    }
}
