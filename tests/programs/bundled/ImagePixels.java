// Pixels between image data of every kind: scaling and copying between
// pixel buffers, images and data served by language methods, scaled
// drawing and a view of a graphics' drawing area, scan lines and their
// conversions, the pixel-array algorithms, and offsets and counts that
// reach outside their arrays.
import ixo.fx.AlphaScan_qqqqqqqqqqqqqrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrr;
import ixo.fx.Coverage_aaZd;
import ixo.fx.Graphics;
import ixo.fx.GreyFilter_PQQ;
import ixo.fx.Image;
import ixo.fx.ImageView_aaaaaZb;
import ixo.fx.PixelBuffer;
import ixo.fx.Pixels_NO;
import ixo.fx.Rect;
import ixo.sys.ImageData;
import ixo.sys.ImageDataInfo;

public class ImagePixels {
    // Grey 8-bit image data, 3 x 2, with byte scan lines.
    static class GreyData implements ImageData {
        byte[] grey = new byte[6];

        public ImageDataInfo describe(ImageDataInfo info) {
            return info.set(3, 2, 6, ImageDataInfo.BYTE_LINES, 3, null);
        }

        public void getImageScanLines(int row, int rows, Object lines, int offset, int length) {
            System.arraycopy(grey, row * 3, (byte[]) lines, offset, 3);
        }

        public void setImageScanLines(int row, int rows, Object lines, int offset, int length) {
            System.arraycopy((byte[]) lines, offset, grey, row * 3, 3);
        }

        public int[] getPixels(int[] pixels, int offset, int x, int y, int width, int height, int stride) {
            for (int i = 0; i < width; i++) {
                pixels[offset + i] = 0xff000000 | (grey[y * 3 + x + i] & 0xff) * 0x010101;
            }
            return pixels;
        }

        public boolean setPixels(int[] pixels, int offset, int x, int y, int width, int height, int stride) {
            for (int i = 0; i < width; i++) {
                grey[y * 3 + x + i] = (byte) pixels[offset + i];
            }
            return true;
        }
    }

    static String hex(int[] values, int from, int count) {
        StringBuilder text = new StringBuilder();
        for (int i = from; i < from + count; i++) {
            text.append(i > from ? " " : "").append(Integer.toHexString(values[i]));
        }
        return text.toString();
    }

    static String bytes(byte[] values) {
        StringBuilder text = new StringBuilder();
        for (int i = 0; i < values.length; i++) {
            text.append(i > 0 ? " " : "").append(Integer.toHexString(values[i] & 0xff));
        }
        return text.toString();
    }

    static String row(Image image, int y, int width) {
        int[] pixels = new int[width];
        image.getPixels(pixels, 0, 0, y, width, 1, width);
        return hex(pixels, 0, width);
    }

    static void outside(String what, Runnable action) {
        try {
            action.run();
            System.out.println(what + ": no exception");
        } catch (RuntimeException e) {
            System.out.println(what + ": " + e.getClass().getName());
        }
    }

    static PixelBuffer numbered(int width, int height) {
        PixelBuffer buffer = new PixelBuffer(width, height);
        for (int i = 0; i < buffer.buffer.length; i++) {
            buffer.buffer[i] = 0xff000000 | (i + 1);
        }
        return buffer;
    }

    public static void main(String[] args) {
        Image canvas = new Image(8, 4, Image.RGB);
        final Graphics graphics = new Graphics(canvas);
        graphics.setScaleGamma(0);

        final PixelBuffer source = new PixelBuffer(4, 2);
        for (int i = 0; i < 8; i++) {
            source.buffer[i] = 0xff000010 + 0x20 * (i % 4);
        }
        PixelBuffer half = new PixelBuffer(2, 1);
        System.out.println("averaged " + Pixels_NO.copy(source, 2, 1, half, 0, 0, 0) + ": " + hex(half.buffer, 0, 2));
        Pixels_NO.copy(source, 2, 1, half, 0, 0, Pixels_NO.SAMPLE);
        System.out.println("sampled: " + hex(half.buffer, 0, 2));
        Image wide = new Image(4, 2, Image.RGB);
        System.out.println("enlarged " + Pixels_NO.copy(half, 4, 2, wide, 0, 0, 0) + ": " + row(wide, 1, 4));
        System.out.println("target width 0: " + Pixels_NO.copy(source, 0, 1, half, 0, 0, 0));

        graphics.drawImageScaled(source, new Rect(0, 0, 4, 2), new Rect(1, 1, 2, 1), 0);
        System.out.println("drawn scaled: " + row(canvas, 1, 4));
        graphics.drawImageScaled(source, new Rect(2, 0, 4, 2), new Rect(0, 0, 2, 2), 0);
        System.out.println("source past its image: " + row(canvas, 0, 2));
        outside("no rectangle", new Runnable() {
            public void run() {
                graphics.drawImageScaled(source, null, new Rect(0, 0, 1, 1), 0);
            }
        });

        ImageView_aaaaaZb view = new ImageView_aaaaaZb();
        view.set(graphics, 1, 1, 2, 1, false);
        int[] seen = new int[2];
        view.getPixels(seen, 0, 0, 0, 2, 1, 2);
        System.out.println("view reads " + hex(seen, 0, 2));
        view.setPixels(new int[] {0xff0000ff}, 0, 1, 0, 1, 1, 1);
        System.out.println("view wrote: " + row(canvas, 1, 4));
        view.set(null, 0, 0, 2, 1, false);
        seen[0] = 7;
        view.getPixels(seen, 0, 0, 0, 2, 1, 2);
        System.out.println("view without graphics reads nothing: " + seen[0]);

        final Image small = new Image(3, 2, Image.RGB);
        small.setPixels(new int[] {0x112233, 0x445566, 0x778899, 1, 2, 3}, 0, 0, 0, 3, 2, 3);
        int[] lines = new int[9];
        small.getScanLines(0, 2, lines, 1, 4);
        System.out.println("scan lines " + hex(lines, 0, 9));
        outside("scan lines past the array", new Runnable() {
            public void run() {
                small.getScanLines(0, 2, new int[6], 0, 4);
            }
        });
        outside("pixels before the array", new Runnable() {
            public void run() {
                small.getPixels(new int[6], -1, 0, 0, 3, 2, 3);
            }
        });

        final GreyData grey = new GreyData();
        int[] pixels = new int[6];
        Pixels_NO.toPixels(grey, new byte[] {0, (byte) 0x80, (byte) 0xff, 1, 2, 3}, 0, pixels, 0, 3, 2);
        System.out.println("grey to pixels " + hex(pixels, 0, 6));
        byte[] greyLines = new byte[6];
        Pixels_NO.fromPixels(grey, greyLines, 0, new int[] {0xff101010, 0xff202020, 0xff303030, 0, 0, 0}, 0, 3, 1);
        System.out.println("pixels to grey " + bytes(greyLines));
        outside("grey lines past the array", new Runnable() {
            public void run() {
                Pixels_NO.toPixels(grey, new byte[5], 0, new int[6], 0, 3, 2);
            }
        });
        grey.grey = new byte[] {0, (byte) 0x80, (byte) 0xff, 0x10, 0x20, 0x30};
        PixelBuffer copied = new PixelBuffer(3, 2);
        Pixels_NO.copy(grey, 3, 2, copied, 0, 0, 0);
        System.out.println("copied from methods " + hex(copied.buffer, 0, 6));
        Pixels_NO.copy(numbered(3, 2), 3, 2, grey, 0, 0, 0);
        System.out.println("copied into methods " + bytes(grey.grey));

        int[] kinds = {0xff000000, 0xff000000, 0x00000000, 0x80000000};
        System.out.println("alpha kinds " + AlphaScan_qqqqqqqqqqqqqrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrr.kind(kinds, 0, 2, 1, 2)
            + " " + AlphaScan_qqqqqqqqqqqqqrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrr.kind(kinds, 1, 2, 1, 2)
            + " " + AlphaScan_qqqqqqqqqqqqqrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrr.kind(kinds, 0, 1, 4, 1));
        outside("alpha kind past the array", new Runnable() {
            public void run() {
                AlphaScan_qqqqqqqqqqqqqrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrr.kind(new int[4], 0, 2, 2, 3);
            }
        });
        int[] greyed = {0x12000000, 0xffffffff, 0xff808080, 0x80ff0000};
        GreyFilter_PQQ.greyOut(greyed, 0, 4, 1, 4);
        System.out.println("greyed out " + hex(greyed, 0, 4));

        PixelBuffer six = numbered(2, 3);
        System.out.println("half turn " + hex(six.rotated(2).buffer, 0, 6));
        PixelBuffer quarter = six.rotated(1);
        System.out.println("quarter turn " + quarter.width + " x " + quarter.height + ": "
            + hex(quarter.buffer, 0, 6));
        System.out.println("and back " + hex(quarter.rotated(3).buffer, 0, 6));
        six.mirror(false);
        System.out.println("mirrored rows " + hex(six.buffer, 0, 6));
        outside("rotation into a short array", new Runnable() {
            public void run() {
                new PixelBuffer(new int[5], 2, 3).rotated(1);
            }
        });

        PixelBuffer grown = numbered(2, 3).resized(new Rect(0, 1, 2, 2), 4, 3);
        System.out.println("resized " + hex(grown.buffer, 0, 12));
        System.out.println("resized from outside " + hex(numbered(2, 2).resized(new Rect(1, 1, 5, 5), 2, 1).buffer, 0, 2));

        PixelBuffer under = new PixelBuffer(3, 1);
        for (int i = 0; i < 3; i++) {
            under.buffer[i] = 0xff000080;
        }
        PixelBuffer over = new PixelBuffer(new int[] {0x80ff0000, 0x00ffffff}, 2, 1);
        under.draw(over, 1, 0, PixelBuffer.BLEND, null);
        System.out.println("blended " + hex(under.buffer, 0, 3));
        PixelBuffer clear = new PixelBuffer(3, 1);
        clear.draw(over, -1, 0, PixelBuffer.COPY_VISIBLE, null);
        clear.draw(over, 0, 0, PixelBuffer.COPY, new byte[] {0x40});
        System.out.println("copied through a mask " + hex(clear.buffer, 0, 3));
        PixelBuffer empty = new PixelBuffer(1, 1);
        empty.draw(over, 0, 0, PixelBuffer.BLEND, null);
        System.out.println("blended onto nothing " + hex(empty.buffer, 0, 1));
        // Four words claiming 2^30 x 2^30 pixels: only what the array holds
        // is drawn, at the cost of the target's pixels.
        PixelBuffer huge = new PixelBuffer(new int[] {1, 2, 3, 4}, 1 << 30, 1 << 30);
        PixelBuffer target = new PixelBuffer(3, 2);
        target.draw(huge, -1, 0, PixelBuffer.COPY, null);
        System.out.println("drawn from a huge claim " + hex(target.buffer, 0, 6));
        outside("drawn from a short array", new Runnable() {
            public void run() {
                new PixelBuffer(2, 2).draw(new PixelBuffer(new int[1], 3, 3), 0, 0, PixelBuffer.COPY, null);
            }
        });

        int[] mask = new int[1];
        Coverage_aaZd.mask(0x123456, 0xffffff, 0xfffffe, new int[] {-1, -1, -2, -1}, 0, 2, 2, mask, 0, 1, 1);
        System.out.println("uncovered " + Integer.toHexString(mask[0]));
        Coverage_aaZd.mask(0x123456, 0xffffff, 0xfffffe, new int[] {0xff000000, -1, -1, -1}, 0, 2, 2, mask, 0, 1, 1);
        System.out.println("quarter covered " + Integer.toHexString(mask[0]));
    }
}
