package ixo.fx;

/**
 * Moving pixels between image data of any kind (images, pixel buffers,
 * objects described by ixo.sys.ImageDataInfo): converting scan lines to and
 * from 0xAARRGGBB words, and scaling one image's pixels into another.
 */
public final class Pixels_NO {
    /** Flag of copy: take one source pixel per target pixel instead of averaging. */
    public static final int SAMPLE = 1;

    private Pixels_NO() {
    }

    /** Converts rows of the data's scan lines (from lineOffset) to pixels (rows stride apart). */
    public static void toPixels(Object data, Object lines, int lineOffset, int[] pixels, int offset, int stride,
            int rows) {
        imageDatauvv(true, data, lines, lineOffset, pixels, offset, stride, rows);
    }

    public static void fromPixels(Object data, Object lines, int lineOffset, int[] pixels, int offset, int stride,
            int rows) {
        imageDatauvv(false, data, lines, lineOffset, pixels, offset, stride, rows);
    }

    /**
     * Writes the window at (x, y) of the source scaled to width x height
     * into the destination; false when the sizes or kinds are refused.
     */
    public static boolean copy(Object source, int width, int height, Object destination, int x, int y, int flags) {
        return copyImageData_mmmmmn(source, width, height, destination, x, y, flags);
    }
}
