package ixo.fx;

/**
 * An image whose pixels a program reads and writes as 0xAARRGGBB words and
 * draws into through a Graphics. Field 1 holds the machine's image peer; an
 * image of a size the machine refuses (0, negative or too large) has none,
 * reads nothing and cannot be drawn into.
 */
public class Image extends ImageObject {
    /** Opaque 24-bit pixels. */
    public static final int RGB = 1;
    /** 24-bit pixels with an alpha plane. */
    public static final int ARGB = 2;
    /** Grey levels of 1, 2, 4 and 8 bits. */
    public static final int GREY_1 = 3;
    public static final int GREY_2 = 4;
    public static final int GREY_4 = 5;
    public static final int GREY_8 = 6;
    /** A bitmap of the display's own format. */
    public static final int DEVICE = 0;

    public Image(int width, int height, int type) {
        image_nnooo(width, height, type, null);
    }

    /** An image of the window's device format (the object is a window's native side). */
    public Image(int width, int height, Object window) {
        image_nnooo(width, height, DEVICE, window);
    }

    /** Reads the rectangle's pixels into the array; rows are stride words apart. */
    public void getPixels(int[] pixels, int offset, int x, int y, int width, int height, int stride) {
        imagePixelsi(pixels, offset, x, y, width, height, stride, true);
    }

    public void setPixels(int[] pixels, int offset, int x, int y, int width, int height, int stride) {
        imagePixelsi(pixels, offset, x, y, width, height, stride, false);
    }

    /** Reads rows of scan lines in the image's own format into lines (an int[] or a byte[]). */
    public void getScanLines(int firstRow, int rows, Object lines, int offset, int lineLength) {
        imageScanLines_bbccc(firstRow, rows, lines, offset, lineLength, true);
    }

    public void setScanLines(int firstRow, int rows, Object lines, int offset, int lineLength) {
        imageScanLines_bbccc(firstRow, rows, lines, offset, lineLength, false);
    }

    public int getPixel(int x, int y) {
        int[] pixel = new int[1];
        getPixels(pixel, 0, x, y, 1, 1, 1);
        return pixel[0];
    }

    public void setPixel(int x, int y, int argb) {
        setPixels(new int[] {argb}, 0, x, y, 1, 1, 1);
    }

    /** The image type the machine reports: RGB, or ARGB with an alpha plane; 0 without a peer. */
    public int type() {
        return imageProperty_11(1, null);
    }

    public int scanLineType() {
        return imageProperty_11(2, null);
    }

    public int scanLineLength() {
        return imageProperty_11(3, null);
    }

    /** Copies the colour table into the array; answers its count. */
    public int colorTable(int[] table) {
        return imageProperty_11(4, table);
    }
}
