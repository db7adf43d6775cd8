package ixo.sys;

/**
 * Image data the machine can read and write through methods: it describes
 * its format in an ImageDataInfo and exchanges scan lines (rows in that
 * format) and rows of 0xAARRGGBB pixels. A decoder writing into an object
 * calls setScanLinePixels(int y, int[] pixels, int offset, int x, int step,
 * int count, int pixelStep) and, after a batch of rows, scanLinesComplete()
 * when the object's class declares them.
 */
public interface ImageData {
    /** Fills the record with this data's format; answers it, or null when there is no image. */
    ImageDataInfo describe(ImageDataInfo info);

    /** Copies rows of scan lines into lines (a byte[] or an int[]) from offset, lineLength elements apart. */
    void getImageScanLines(int firstRow, int rows, Object lines, int offset, int lineLength);

    void setImageScanLines(int firstRow, int rows, Object lines, int offset, int lineLength);

    /** Copies the rectangle's pixels into the array; rows are stride words apart. */
    int[] getPixels(int[] pixels, int offset, int x, int y, int width, int height, int stride);

    boolean setPixels(int[] pixels, int offset, int x, int y, int width, int height, int stride);
}
