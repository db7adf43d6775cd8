package ixo.fx;

/**
 * Exact area averaging of a source rectangle onto a destination size, fed
 * one source row at a time: each source pixel spreads over the
 * destination cells it covers by the area it covers. An accumulator of 4
 * planes of width x height words (3 when opaque) sums the channels, and
 * finish turns the sums into pixels in its first plane; a smaller one (at
 * least one plane) takes each pixel's rounded-up shares at once and needs
 * no finish.
 */
public final class Scaler_aaaZaaZZc {
    private Scaler_aaaZaaZZc() {
    }

    /**
     * Adds count pixels of source row y: pixel n is pixels[offset + n x
     * pixelStep] at column firstColumn + n x columnStep. Rows and columns
     * outside the source rectangle are left out.
     */
    public static void addRow(int y, int[] pixels, int offset, int firstColumn, int columnStep, int count,
            int pixelStep, int[] accumulator, Rect source, Size destination, boolean opaque) {
        averagePixels_qqqrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrr(y, pixels, offset, firstColumn, columnStep,
                count, pixelStep, accumulator, source, destination, opaque);
    }

    /** Turns plane sums into the averaged pixels (the first plane). */
    public static void finish(int[] accumulator, Rect source, Size destination, boolean opaque) {
        averagePixels_qqqrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrr(0, null, 0, 0, 0, 0, 0, accumulator, source,
                destination, opaque);
    }
}
