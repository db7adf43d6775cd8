package ixo.fx;

/** Greys out rows of 0xAARRGGBB pixels in place (light greys, alpha kept). */
public final class GreyFilter_PQQ {
    private GreyFilter_PQQ() {
    }

    public static void greyOut(int[] pixels, int offset, int width, int rows, int stride) {
        greyOutB(pixels, offset, width, rows, stride);
    }
}
