package ixo.fx;

/**
 * Scales decoded rows as they arrive: a decoder writing into a scaler
 * feeds rows of a source of the given size, and when the rows are
 * complete the scaled pixels go to the destination (any image data). In
 * averaging mode the machine sums every channel in planes of int and
 * divides at the end; otherwise it adds each source pixel's share at once.
 * The machine reads the fields by position, so they stay in this order.
 */
public class imageScaler {
    /** Flag: the output is opaque (alpha is not summed). */
    public static final int OPAQUE = 0x2000000;

    Object destination;
    int[] sizes;
    int[] result;
    int[] sums;
    int flags;

    public imageScaler(Object destination, int sourceWidth, int sourceHeight, int width, int height,
            boolean averaging, boolean opaque) {
        this.destination = destination;
        this.sizes = new int[] {sourceWidth, sourceHeight, width, height};
        this.result = new int[width * height];
        this.sums = averaging ? new int[3 * width * height] : null;
        this.flags = opaque ? OPAQUE : 0;
    }
}
