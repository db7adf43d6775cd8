package ixo.fx;

/**
 * Drawing on a window or an image: lines, rectangles, ellipses, polygons,
 * edges, text and images with the current pen, brush and font, clipping,
 * translation, transforms and raster modes. Field 1 holds the machine's
 * graphics context. A graphics starts with a black pen of width 1, a white
 * brush and the font "helvetica" of size 12.
 */
public class Graphics {
    /** Raster modes for setDrawMode. */
    public static final int COPY = 1;
    public static final int MERGE = 2;
    public static final int MASK = 3;
    public static final int NOT_XOR = 4;

    /** Modes of transform. */
    public static final int RESTORE = 0;
    public static final int COMPOSE = 1;
    public static final int SET = 2;

    int context;

    /** Draws on the image; IllegalArgumentException when the image has no pixels. */
    public Graphics(Image image) {
        createGraphics_bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbcccc(2, image, null);
    }

    /** Draws on a window (the object is the window's native side, see Window.graphics). */
    public Graphics(Object window) {
        createGraphics_bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbcccc(1, window, null);
    }

    /** Shares the graphics context whose id the wrapper holds as an int. */
    public Graphics(ixo.sys.Wrapper context) {
        createGraphics_bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbcccc(3, context, null);
    }

    public void drawLine(int x1, int y1, int x2, int y2) {
        line_iij(x1, y1, x2, y2);
    }

    public void drawRect(int x, int y, int width, int height) {
        rect_jjkk(x, y, width, height, false, true);
    }

    public void fillRect(int x, int y, int width, int height) {
        rect_jjkk(x, y, width, height, true, false);
    }

    public void rect(int x, int y, int width, int height, boolean fill, boolean stroke) {
        rect_jjkk(x, y, width, height, fill, stroke);
    }

    public void ellipse(int x, int y, int width, int height, boolean fill, boolean stroke) {
        ellipse_jjkk(x, y, width, height, fill, stroke);
    }

    /** The points are xs[i], ys[i]; with ys null, xs holds x, y pairs. */
    public void polygon(int[] xs, int[] ys, int count, boolean fill, boolean stroke) {
        polygon_jjkk(xs, ys, 0, ys == null ? 1 : 0, count, fill, stroke);
    }

    public void polyline(int[] xs, int[] ys, int count) {
        polylineJ(xs, ys, 0, ys == null ? 1 : 0, count, false);
    }

    /** count / 2 separate segments, each from two points. */
    public void segments(int[] xs, int[] ys, int count) {
        polylineJ(xs, ys, 0, ys == null ? 1 : 0, count, true);
    }

    /** A 3-D or flat edge: the sides in the high 16 bits, the kind in the low. */
    public void edge(Rect rect, int edge, boolean flat, Color fill, Color line) {
        drawEdge_qqqqqqqqqqqqqqqqqqqqqqqqqqqrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrr(rect, edge, flat, fill, line);
    }

    /** Draws the text in the pen's colour, its top left at x, y. */
    public void drawString(String text, int x, int y) {
        char[] chars = text.toCharArray();
        drawText_ll(chars, 0, chars.length, x, y);
    }

    public void drawChars(char[] text, int offset, int length, int x, int y) {
        drawText_ll(text, offset, length, x, y);
    }

    /** A null pen restores the default one. */
    public void setPen(Pen pen) {
        pen_st(pen);
    }

    /** A null brush restores the default one. */
    public void setBrush(Brush brush) {
        brush_rrrr(brush);
    }

    /** A null font selects the system font. */
    public void setFont(Font font) {
        font_stt(font);
    }

    public void setDrawMode(int mode) {
        setDrawMode_opp(mode);
    }

    public void translate(int dx, int dy) {
        transl_tt(dx, dy);
    }

    /** Clears the clip and the translation. */
    public void reset() {
        graphics_st();
    }

    public void setClip(int x, int y, int width, int height) {
        clip_mm(x, y, width, height);
    }

    public void clearClip() {
        clip_eeef();
    }

    /** The clip rectangle, or null when there is none. */
    public Rect getClip() {
        return (Rect) getClip_rrrrrrrrrrrrrssssssssssssssssssssssssssssssssssssssss(new Rect());
    }

    /**
     * Changes the transform: RESTORE puts back what saved holds; COMPOSE
     * applies the matrix (a, b, c, d, e, f) after the current one; SET
     * replaces it. The last two save the current one into saved first.
     */
    public void transform(int mode, Transform saved, double a, double b, double c, double d, double e, double f) {
        setTransform_vvvvvvvvvvvvvvvwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww(mode, saved, a, b, c, d, e, f);
    }

    public boolean canTransform() {
        return canTransform_aaabbbbbbb(1);
    }

    public void drawImage(Image image, int x, int y) {
        drawImage_qqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqrrrrrrrr(image, x, y);
    }

    /** Draws the picture with its transparency (mask or alpha) at x, y. */
    public void drawPicture(Picture picture, int x, int y) {
        drawPicture_qqqqqqqqqqqqqqqqqqqqqqqqqqqqqqrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrr(picture, x, y);
    }

    /**
     * Draws the part from of the image data (an Image, a PixelBuffer, any
     * ixo.sys.ImageData) scaled into the rectangle to, averaging (or, with
     * flags Pixels_NO.SAMPLE, sampling) its pixels; nothing when from does
     * not lie inside the data.
     */
    public void drawImageScaled(Object data, Rect from, Rect to, int flags) {
        drawImageScaled_sssssssssssssssssssssssssssssssssssssssssssssssssstt(data, from, to, flags);
    }

    /** The gamma of scaled averaging for the whole program; 0 (or below) turns it off. */
    public void setScaleGamma(double gamma) {
        scaleGamma_sss(gamma);
    }

    /**
     * Draws the pixels (0xAARRGGBB, rows stride apart) at x, y; with alpha
     * they are blended over what is there.
     */
    public void drawPixels(int[] pixels, int offset, int x, int y, int width, int height, int stride, boolean alpha) {
        drawP_9(pixels, offset, x, y, width, height, stride, alpha);
    }

    public void copyArea(int x, int y, int width, int height, int toX, int toY) {
        area_sst(x, y, width, height, toX, toY);
    }

    /** Copies a rectangle of the source's surface to toX, toY. */
    public void copyFrom(Graphics source, int x, int y, int width, int height, int toX, int toY) {
        drawImageArea_ssssssssssssssssssssssssssssssssssssssssssssssssssssttttt(source, x, y, width, height, toX, toY);
    }
}
