package ixo.fx;

import java.io.IOException;

/**
 * A decoded image that keeps its transparency in the form that draws
 * fastest: none, a 1-bit mask, or (for partial transparency) an alpha
 * plane. Field 1 (of ImageObject) holds the machine's picture peer.
 */
public class Picture extends ImageObject {
    /** Flag for the type of a picture made from image data: make a mask even from opaque pixels. */
    public static final int FORCE_MASK = 0x10000;

    /** Decodes the image; its own transparency decides the picture's. */
    public Picture(ImageDecoder decoder) throws IOException {
        this(decoder, null, null);
    }

    /**
     * Decodes the image; a mask (rows of (width + 7) / 8 bytes, most
     * significant bit first, set where visible) or a colour key (the
     * colour that is transparent) replaces its own transparency.
     */
    public Picture(ImageDecoder decoder, byte[] mask, Color key) throws IOException {
        update_B(decoder.source(), null, null);
        boolean decoded = decoder.decodeInto(this);
        update_B(null, mask, key);
        if (!decoded) {
            throw new IOException("Image data is corrupt");
        }
    }

    /**
     * A picture of any image data's pixels, kept as a device bitmap with a
     * mask when they have fully transparent pixels, or as an ARGB image
     * when some are partly transparent.
     */
    public Picture(Object imageData) {
        this(imageData, null, Image.DEVICE);
    }

    /**
     * A picture of any image data's pixels as an image of the type
     * (Image.DEVICE, RGB, ...; partial transparency makes it ARGB), plus
     * FORCE_MASK to mask it by alpha in every case. A mask (rows of
     * (width + 7) / 8 bytes, most significant bit first, set where
     * visible; ignored when too short) replaces the pixels' own
     * transparency. Image data of a size no image may have makes an
     * empty picture.
     */
    public Picture(Object imageData, byte[] mask, int type) {
        picture_ZZZ(imageData, mask, type);
    }

    /** The image type the machine reports; 0 for an empty picture. */
    public int type() {
        return property_SSSSSSS(1, null);
    }

    public int scanLineType() {
        return property_SSSSSSS(2, null);
    }

    public int scanLineLength() {
        return property_SSSSSSS(3, null);
    }

    /** Copies the colour table into the array; answers its count. */
    public int colorTable(int[] table) {
        return property_SSSSSSS(4, table);
    }

    /** Reads the rectangle's pixels (0xAARRGGBB) into the array; rows are stride words apart. */
    public void getPixels(int[] pixels, int offset, int x, int y, int width, int height, int stride) {
        imagePixelsi(pixels, offset, x, y, width, height, stride, true);
    }
}
