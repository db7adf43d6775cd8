package ixo.fx;

/**
 * What the decoders need to know of an image file before its pixels: the
 * header values, the palette, the transparency and the part of the image
 * wanted. The machine reads the fourteen fields by position, so they stay
 * first and in this order; the JPEG decoder writes the size back.
 */
public class ImageSource5 {
    public int width;
    public int height;
    /** PNG's colour type (BMP and JPEG files: 2, truecolour; BMP palettes: 3). */
    public int colorType;
    public int bitDepth;
    public int compression;
    public int filter;
    /** 0 none, 1 Adam7. */
    public int interlace;
    /** Palette entries: three bytes red, green, blue, or four bytes blue, green, red, unused. */
    public byte[] palette;
    /** PNG's tRNS bytes; null without transparency. */
    public byte[] transparency;
    /** The transparent colour as 0xRRGGBB (grey: the 16-bit sample in the low bytes). */
    public int transparentColor;
    /** The low bytes of a 16-bit image's transparent colour, as 0xRRGGBB. */
    public int transparentLow;
    /** True when the palette entries are four bytes blue, green, red, unused. */
    public boolean fourBytePalette;
    /** The part of the image decoded; null for all of it. */
    public Rect window;
    /** The size the image is scaled to; null for the window's size. */
    public Size destination;
}
