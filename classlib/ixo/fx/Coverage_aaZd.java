package ixo.fx;

/**
 * A mask from coverage: the source is split into one block per destination
 * pixel; a block with no pixel other than the two key colours becomes
 * 0x00FFFFFF, a full one the colour, opaque, and a partly covered one the
 * colour with alpha in proportion.
 */
public final class Coverage_aaZd {
    private Coverage_aaZd() {
    }

    public static void mask(int color, int key1, int key2, int[] source, int sourceOffset, int sourceWidth,
            int sourceHeight, int[] destination, int offset, int width, int height) {
        coverage_TT(color, key1, key2, source, sourceOffset, sourceWidth, sourceHeight, destination, offset, width,
                height);
    }
}
