package ixo.fx;

/**
 * A 1-bit mask: rows of (width + 7) / 8 bytes, most significant bit
 * first, a set bit marking a shown pixel. The machine reads the three
 * fields by position and does the work; pixel arrays hold width x height
 * 0xAARRGGBB words, row after row.
 */
public final class BitMask_pppppppppppqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqq {
    int width;
    int height;
    byte[] bits;

    public BitMask_pppppppppppqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqq(int width, int height) {
        if (width < 0 || height < 0) {
            throw new IllegalArgumentException("Bad mask size");
        }
        this.width = width;
        this.height = height;
        this.bits = new byte[(width + 7) / 8 * height];
    }

    public int width() {
        return width;
    }

    public int height() {
        return height;
    }

    public byte[] bits() {
        return bits;
    }

    /** Inverts every bit. */
    public void invert() {
        bitMaskOp_llllllllm(0, null);
    }

    public void xor(byte[] other) {
        bitMaskOp_llllllllm(0, other);
    }

    public void and(byte[] other) {
        bitMaskOp_llllllllm(1, other);
    }

    public void or(byte[] other) {
        bitMaskOp_llllllllm(2, other);
    }

    /** Writes the mask into the pixels: shown black, hidden white. */
    public void toPixels(int[] pixels) {
        bitMaskOp_llllllllm(4, pixels);
    }

    /** Makes the shown pixels opaque and the hidden ones white. */
    public void applyTo(int[] pixels) {
        bitMaskOp_llllllllm(7, pixels);
    }

    /** Sets the bits of the pixels whose RGB is not the key; true when some pixel was the key. */
    public boolean showAllBut(int[] pixels, int key) {
        Operands operands = new Operands();
        operands.first = pixels;
        operands.second = Integer.valueOf(key);
        return bitMaskOp_llllllllm(6, operands) != null;
    }

    /** Sets the bits of the pixels whose alpha is not 0; true when some pixel had alpha 0. */
    public boolean showVisible(int[] pixels) {
        return bitMaskOp_llllllllm(8, pixels) != null;
    }

    /** True when some pixel is partly transparent. */
    public boolean hasPartialAlpha(int[] pixels) {
        return bitMaskOp_llllllllm(12, pixels) != null;
    }

    /** Draws the source pixels over the destination (both of the mask's size), which ends opaque. */
    public void composite(int[] destination, int[] source) {
        Operands operands = new Operands();
        operands.first = destination;
        operands.second = source;
        bitMaskOp_llllllllm(11, operands);
    }

    /** Sets every byte of the array to 0xFF. */
    public static void fill(byte[] bytes) {
        new BitMask_pppppppppppqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqq(0, 0).bitMaskOp_llllllllm(9, bytes);
    }

    /** Nearest-neighbour resampling of pixels of one size into another. */
    public static void resample(int[] source, int sourceWidth, int sourceHeight, int[] destination, int width,
            int height) {
        if (sourceWidth == width && sourceHeight == height) {
            System.arraycopy(source, 0, destination, 0, width * height);
            return;
        }
        Operands operands = new Operands();
        operands.first = source;
        operands.second = destination;
        operands.third = new Rect(0, 0, sourceWidth, sourceHeight);
        operands.fourth = new Size(width, height);
        new BitMask_pppppppppppqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqq(0, 0).bitMaskOp_llllllllm(10, operands);
    }

    /**
     * Over count pixels from offset: opaque where the colour entry's RGB is
     * not 0 (with colours) or where the RGB is neither key, else
     * transparent.
     */
    public static void alphaFromColours(int[] pixels, int[] colours, int offset, int count, int key1, int key2) {
        Range range = new Range();
        range.offset = offset;
        range.count = count;
        range.key1 = key1;
        range.key2 = key2;
        Operands operands = new Operands();
        operands.first = pixels;
        operands.second = colours;
        operands.third = range;
        new BitMask_pppppppppppqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqq(0, 0).bitMaskOp_llllllllm(13, operands);
    }

    /** The operands of the operations on several arrays: the machine reads fields 4 to 7. */
    static final class Operands {
        int unused1;
        int unused2;
        int unused3;
        Object first;
        Object second;
        Object third;
        Object fourth;
    }

    /** A range and two keys: the machine reads fields 4 to 7. */
    static final class Range {
        int unused1;
        int unused2;
        int unused3;
        int offset;
        int count;
        int key1;
        int key2;
    }
}
