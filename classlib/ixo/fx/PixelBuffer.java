package ixo.fx;

import ixo.sys.ImageData;
import ixo.sys.ImageDataInfo;

/**
 * Pixels in memory: width x height 0xAARRGGBB words, row after row, in
 * buffer. The machine reads and writes buffer directly; rectangles reaching
 * past the size (or past the array) are clipped.
 */
public class PixelBuffer implements ImageData {
    public int[] buffer;
    public int width;
    public int height;

    public PixelBuffer(int width, int height) {
        this.width = Math.max(width, 0);
        this.height = Math.max(height, 0);
        this.buffer = new int[this.width * this.height];
    }

    public PixelBuffer(int[] buffer, int width, int height) {
        this.buffer = buffer;
        this.width = width;
        this.height = height;
    }

    public int getPixel(int x, int y) {
        return buffer[y * width + x];
    }

    public void setPixel(int x, int y, int argb) {
        buffer[y * width + x] = argb;
    }

    /** Rotations into another buffer (rotate: quarter turns clockwise, 1 to 3). */
    public PixelBuffer rotated(int quarters) {
        boolean sideways = (quarters & 1) != 0;
        PixelBuffer turned = sideways ? new PixelBuffer(height, width) : new PixelBuffer(width, height);
        pixelBufferOp_mmmnnnn(turned.buffer, null, quarters == 1 ? 11 : quarters == 2 ? 12 : 13, width, height,
                buffer);
        return turned;
    }

    /** How draw puts pixels: copied, only those not fully transparent, or blended by alpha. */
    public static final int COPY = 2;
    public static final int COPY_VISIBLE = 0x80000002;
    public static final int BLEND = 1;

    /**
     * Draws the other buffer's pixels into these at x, y (clipped); a mask,
     * when given, has one bit per pixel of the other buffer, row after row,
     * most significant bit first, and only pixels whose bit is set are drawn.
     */
    public void draw(PixelBuffer other, int x, int y, int mode, byte[] mask) {
        pixelBufferOp_mmmnnnn(other, new DrawSettings(new Place(x, y, mode), mask), 3, width, height, buffer);
    }

    /** What draw reads by position: x, y, mode in field 4's record, the mask in field 5. */
    static final class DrawSettings {
        int unused1;
        int unused2;
        int unused3;
        Place place;
        byte[] mask;

        DrawSettings(Place place, byte[] mask) {
            this.place = place;
            this.mask = mask;
        }
    }

    static final class Place {
        int x;
        int y;
        int mode;

        Place(int x, int y, int mode) {
            this.x = x;
            this.y = y;
            this.mode = mode;
        }
    }

    /** The rectangle of these pixels resized to width x height by repeating or dropping pixels. */
    public PixelBuffer resized(Rect from, int width, int height) {
        PixelBuffer resized = new PixelBuffer(width, height);
        pixelBufferOp_mmmnnnn(resized.buffer, new ResizeSettings(from, new Rect(0, 0, width, height)), 4,
                this.width, this.height, buffer);
        return resized;
    }

    /** What the resize reads by position: the source rectangle in field 4, the size in field 5. */
    static final class ResizeSettings {
        int unused1;
        int unused2;
        int unused3;
        Rect from;
        Rect size;

        ResizeSettings(Rect from, Rect size) {
            this.from = from;
            this.size = size;
        }
    }

    /** Mirrors the pixels in place: each row, or the rows top to bottom. */
    public void mirror(boolean rows) {
        pixelBufferOp_mmmnnnn(null, null, rows ? 15 : 14, width, height, buffer);
    }

    /** Scales every pixel's alpha by factor / 256 (at most 255). */
    public void scaleAlpha(int factor) {
        pixelBufferOp_mmmnnnn(new AlphaSettings(factor), null, 2, width, height, buffer);
    }

    /** Gives transparent pixels the colour's RGB (black for null), keeping them transparent. */
    public void colourTransparent(Color color) {
        pixelBufferOp_mmmnnnn(color, null, 6, width, height, buffer);
    }

    /** The settings the alpha operations read by position: alpha or factor in field 4. */
    static final class AlphaSettings {
        int unused1;
        int unused2;
        int unused3;
        int alpha;

        AlphaSettings(int alpha) {
            this.alpha = alpha;
        }
    }

    public ImageDataInfo describe(ImageDataInfo info) {
        return info.set(width, height, ImageDataInfo.ARGB, ImageDataInfo.INT_LINES, width, null);
    }

    public void getImageScanLines(int firstRow, int rows, Object lines, int offset, int lineLength) {
        copyRows(buffer, firstRow * width, width, (int[]) lines, offset, lineLength, rows);
    }

    public void setImageScanLines(int firstRow, int rows, Object lines, int offset, int lineLength) {
        copyRows((int[]) lines, offset, lineLength, buffer, firstRow * width, width, rows);
    }

    public int[] getPixels(int[] pixels, int offset, int x, int y, int width, int height, int stride) {
        copyRows(buffer, y * this.width + x, this.width, pixels, offset, stride, height, width);
        return pixels;
    }

    public boolean setPixels(int[] pixels, int offset, int x, int y, int width, int height, int stride) {
        copyRows(pixels, offset, stride, buffer, y * this.width + x, this.width, height, width);
        return true;
    }

    private void copyRows(int[] from, int fromOffset, int fromStride, int[] to, int toOffset, int toStride,
            int rows) {
        copyRows(from, fromOffset, fromStride, to, toOffset, toStride, rows, width);
    }

    private static void copyRows(int[] from, int fromOffset, int fromStride, int[] to, int toOffset,
            int toStride, int rows, int count) {
        for (int i = 0; i < rows; i++) {
            System.arraycopy(from, fromOffset + i * fromStride, to, toOffset + i * toStride, count);
        }
    }
}
