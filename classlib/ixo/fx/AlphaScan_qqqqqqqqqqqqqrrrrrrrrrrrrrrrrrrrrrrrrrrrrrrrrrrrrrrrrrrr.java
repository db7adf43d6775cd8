package ixo.fx;

/** The alpha kind of rows of 0xAARRGGBB pixels. */
public final class AlphaScan_qqqqqqqqqqqqqrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrr {
    /** Every pixel opaque. */
    public static final int OPAQUE = 0;
    /** Some pixels fully transparent, the others opaque. */
    public static final int MASKED = 1;
    /** Some pixel partly transparent. */
    public static final int TRANSLUCENT = 2;

    private AlphaScan_qqqqqqqqqqqqqrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrr() {
    }

    /** The kind of the rows (width pixels each, stride apart from offset). */
    public static int kind(int[] pixels, int offset, int width, int rows, int stride) {
        return alphaKind_fffffgggg(pixels, offset, width, rows, stride);
    }
}
