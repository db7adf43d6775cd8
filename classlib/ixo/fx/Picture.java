package ixo.fx;

import java.io.IOException;

/**
 * A decoded image that keeps its transparency in the form that draws
 * fastest: none, a 1-bit mask, or (for partial transparency) an alpha
 * plane. Field 1 (of ImageObject) holds the machine's picture peer.
 */
public class Picture extends ImageObject {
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

    /** Reads the rectangle's pixels (0xAARRGGBB) into the array; rows are stride words apart. */
    public void getPixels(int[] pixels, int offset, int x, int y, int width, int height, int stride) {
        imagePixelsi(pixels, offset, x, y, width, height, stride, true);
    }
}
