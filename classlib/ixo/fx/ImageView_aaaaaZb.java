package ixo.fx;

/**
 * An image over a rectangle of a Graphics' drawing area: reading its pixels
 * reads what the graphics shows there, writing them draws there (blended
 * by alpha when asked). Field 1 holds the machine's view.
 */
public class ImageView_aaaaaZb extends ImageObject {
    /** Shows the rectangle of the graphics (null: shows nothing). */
    public void set(Graphics graphics, int x, int y, int width, int height, boolean alpha) {
        imageViewxx(graphics, x, y, width, height, alpha);
    }

    public void getPixels(int[] pixels, int offset, int x, int y, int width, int height, int stride) {
        imagePixelsi(pixels, offset, x, y, width, height, stride, true);
    }

    public void setPixels(int[] pixels, int offset, int x, int y, int width, int height, int stride) {
        imagePixelsi(pixels, offset, x, y, width, height, stride, false);
    }
}
