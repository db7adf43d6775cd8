package ixo.sys;

/**
 * The format of image data: its size, image type (1 RGB, 2 ARGB, 3-6 grey
 * of 1, 2, 4, 8 bits, 7-10 indexed of 1, 2, 4, 8 bits), whether its scan
 * lines are rows of bytes (1) or of ints (2), the elements from one scan
 * line to the next, two flags that travel unchanged and the colour table
 * of the indexed types. The machine reads the fields by position, so they
 * stay in this order.
 */
public class ImageDataInfo {
    public static final int RGB = 1;
    public static final int ARGB = 2;
    public static final int BYTE_LINES = 1;
    public static final int INT_LINES = 2;

    public int width;
    public int height;
    public int imageType;
    public int scanLineType;
    public int scanLineLength;
    public boolean firstFlag;
    public boolean secondFlag;
    public int[] colorTable;

    /** Describes the data into the record; null when it is no image data. */
    public static ImageDataInfo toImageDataInfo(ImageData data, ImageDataInfo info) {
        Object object = data;
        if (!(object instanceof ImageData) || info == null) {
            return null;
        }
        return data.describe(info);
    }

    /** Sets every field; answers the record. */
    public ImageDataInfo set(int width, int height, int imageType, int scanLineType, int scanLineLength,
            int[] colorTable) {
        this.width = width;
        this.height = height;
        this.imageType = imageType;
        this.scanLineType = scanLineType;
        this.scanLineLength = scanLineLength;
        this.firstFlag = true;
        this.secondFlag = true;
        this.colorTable = colorTable;
        return this;
    }

    /** A kept record lets go of its colour table. */
    void cached() {
        colorTable = null;
    }
}
