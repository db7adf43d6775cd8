package ixo.fx;

/** A width and a height. The machine reads the two fields by position, so they stay first. */
public class Size {
    public int width;
    public int height;

    public Size(int width, int height) {
        this.width = width;
        this.height = height;
    }
}
