// Pictures made from image data (their transparency forms and
// properties), decoding scaled to a size, exact area averaging in planes
// and at once, and the bit mask operations, with the sizes, ranges and
// arrays they refuse.
import ixo.fx.BitMask_pppppppppppqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqq;
import ixo.fx.Image;
import ixo.fx.ImageDecoder;
import ixo.fx.Picture;
import ixo.fx.PixelBuffer;
import ixo.fx.Rect;
import ixo.fx.Scaler_aaaZaaZZc;
import ixo.fx.Size;

import java.lang.reflect.Field;

public class ImageMasks {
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

    static void outside(String what, Runnable action) {
        try {
            action.run();
            System.out.println(what + ": no exception");
        } catch (RuntimeException e) {
            System.out.println(what + ": " + e.getClass().getName());
        }
    }

    static String picture(Picture picture, int width) {
        int[] pixels = new int[width];
        picture.getPixels(pixels, 0, 0, 0, width, 1, width);
        return "type " + picture.type() + ": " + hex(pixels, 0, width);
    }

    static void pictures() {
        PixelBuffer opaque = new PixelBuffer(new int[] {0xff102030, 0xff405060}, 2, 1);
        System.out.println("opaque picture " + picture(new Picture(opaque), 2));
        System.out.println("as RGB " + picture(new Picture(opaque, null, Image.RGB), 2));
        System.out.println("masked by bytes " + picture(new Picture(opaque, new byte[] {0x40}, Image.DEVICE), 2));
        System.out.println("short mask ignored " + picture(new Picture(new PixelBuffer(new int[] {0xff000001,
            0xff000002, 0xff000003, 0xff000004}, 2, 2), new byte[] {0x40}, Image.DEVICE), 2));
        PixelBuffer holes = new PixelBuffer(new int[] {0x00102030, 0xff405060}, 2, 1);
        System.out.println("clear pixel " + picture(new Picture(holes), 2));
        PixelBuffer partial = new PixelBuffer(new int[] {0x80102030, 0xff405060}, 2, 1);
        System.out.println("partial alpha " + picture(new Picture(partial), 2));
        System.out.println("no pixels " + picture(new Picture(new PixelBuffer(new int[0], 0, 0)), 0));
        Image grey = new Image(2, 1, Image.GREY_8);
        grey.setPixels(new int[] {0xff808080, 0xffffffff}, 0, 0, 0, 2, 1, 2);
        Picture greyPicture = new Picture(grey, null, Image.GREY_8);
        System.out.println("grey picture " + picture(greyPicture, 2) + ", " + greyPicture.colorTable(new int[256])
            + " colours");
    }

    // A 2 x 2 BMP: red, green over blue, white.
    static byte[] bmp() {
        byte[] file = new byte[70];
        int[] header = {'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24};
        for (int i = 0; i < header.length; i++) {
            file[i] = (byte) header[i];
        }
        int[] rows = {0xff, 0, 0, 0xff, 0xff, 0xff, 0, 0, 0, 0, 0xff, 0, 0xff, 0};
        for (int i = 0; i < rows.length; i++) {
            file[54 + i] = (byte) rows[i];
        }
        return file;
    }

    static void scaledDecoding() throws Exception {
        ImageDecoder decoder = ImageDecoder.open(bmp());
        PixelBuffer whole = new PixelBuffer(2, 2);
        decoder.decodeIntoNow(whole);
        System.out.println("decoded " + hex(whole.buffer, 0, 4));
        decoder.setSize(2, 1);
        PixelBuffer halved = new PixelBuffer(2, 1);
        System.out.println("decoded to 2 x 1 " + decoder.decodeInto(halved) + ": " + hex(halved.buffer, 0, 2));
        decoder.setSize(1, 1);
        System.out.println("picture decoded to 1 x 1 " + picture(new Picture(decoder), 1));
    }

    static void averaging() {
        final Rect source = new Rect(1, 2, 3, 1);
        final Size size = new Size(2, 1);
        int[] row = {0xff00001e, 0xff00003c, 0xff00005a};
        int[] planes = new int[6];
        Scaler_aaaZaaZZc.addRow(2, row, 0, 1, 1, 3, 1, planes, source, size, true);
        Scaler_aaaZaaZZc.finish(planes, source, size, true);
        System.out.println("averaged in planes " + hex(planes, 0, 2));
        int[] direct = new int[2];
        Scaler_aaaZaaZZc.addRow(2, row, 0, 1, 1, 3, 1, direct, source, size, true);
        System.out.println("averaged at once " + hex(direct, 0, 2));
        outside("pixel step backwards", new Runnable() {
            public void run() {
                Scaler_aaaZaaZZc.addRow(2, new int[3], 2, 1, 1, 3, -1, new int[8], source, size, false);
            }
        });
        int[] strided = new int[8];
        Scaler_aaaZaaZZc.addRow(2, new int[] {0x80ffffff, 0, 0x80ffffff, 0, 0x80ffffff}, 0, 1, 1, 3, 2, strided, source,
            size, false);
        Scaler_aaaZaaZZc.finish(strided, source, size, false);
        System.out.println("every other word, with alpha " + hex(strided, 0, 2));
        int[] enlarged = new int[3];
        Scaler_aaaZaaZZc.addRow(0, new int[] {0xff0000f0}, 0, 0, 1, 1, 1, enlarged, new Rect(0, 0, 1, 1),
            new Size(3, 1), true);
        System.out.println("enlarged at once " + hex(enlarged, 0, 3));
        int[] outsideRows = new int[6];
        Scaler_aaaZaaZZc.addRow(3, row, 0, 1, 1, 3, 1, outsideRows, source, size, true);
        System.out.println("row outside the rectangle " + hex(outsideRows, 0, 2));
        int[] untouched = {7, 7, 7, 7, 7, 7};
        Scaler_aaaZaaZZc.addRow(2, row, 0, 1, 1, 3, 1, untouched, new Rect(0, 0, 0, 1), size, true);
        Scaler_aaaZaaZZc.finish(untouched, source, new Size(0, 1), true);
        Scaler_aaaZaaZZc.addRow(2, row, 0, 1, 1, 3, 1, new int[0], source, new Size(0, 1), true);
        System.out.println("empty sizes refused " + hex(untouched, 0, 6));
        outside("pixels past the array", new Runnable() {
            public void run() {
                Scaler_aaaZaaZZc.addRow(2, new int[3], 1, 1, 1, 3, 1, new int[6], source, size, true);
            }
        });
        outside("accumulator below one plane", new Runnable() {
            public void run() {
                Scaler_aaaZaaZZc.addRow(2, new int[3], 0, 1, 1, 3, 1, new int[1], source, size, true);
            }
        });
    }

    static BitMask_pppppppppppqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqq mask(int width, int height) {
        return new BitMask_pppppppppppqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqq(width, height);
    }

    static void masks() throws Exception {
        final BitMask_pppppppppppqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqq wide = mask(10, 2);
        wide.invert();
        System.out.println("inverted " + bytes(wide.bits()));
        wide.xor(new byte[] {0x0f, 0, 0, (byte) 0xf0});
        wide.and(new byte[] {(byte) 0xff, 0x40, (byte) 0xff, (byte) 0xff});
        wide.or(new byte[] {0, 0, 1, 0});
        System.out.println("xor, and, or " + bytes(wide.bits()));
        outside("combined with a short array", new Runnable() {
            public void run() {
                wide.or(new byte[3]);
            }
        });

        BitMask_pppppppppppqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqq small = mask(3, 1);
        int[] pixels = {0x00123456, 0x00abcdef, 0x7f000001};
        System.out.println("key met " + small.showAllBut(pixels, 0xabcdef) + ", bits " + bytes(small.bits()));
        System.out.println("key missed " + mask(3, 1).showAllBut(pixels, 0x111111));
        BitMask_pppppppppppqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqq visible = mask(3, 1);
        System.out.println("clear pixel met " + visible.showVisible(pixels) + ", bits " + bytes(visible.bits()));
        System.out.println("partial alpha " + small.hasPartialAlpha(pixels) + " "
            + small.hasPartialAlpha(new int[] {0, -1, 0}));
        int[] shown = pixels.clone();
        small.toPixels(shown);
        System.out.println("as pixels " + hex(shown, 0, 3));
        int[] applied = pixels.clone();
        small.applyTo(applied);
        System.out.println("applied " + hex(applied, 0, 3));
        outside("pixels shorter than the mask", new Runnable() {
            public void run() {
                mask(3, 1).toPixels(new int[2]);
            }
        });

        int[] under = {0xff000080, 0xff000080, 0x00000080};
        small.composite(under, new int[] {0x80ff0000, 0x00ffffff, 0xff00ff00});
        System.out.println("composited " + hex(under, 0, 3));
        byte[] filled = new byte[3];
        BitMask_pppppppppppqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqq.fill(filled);
        System.out.println("filled " + bytes(filled));

        int[] grown = new int[9];
        BitMask_pppppppppppqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqq.resample(new int[] {1, 2, 3, 4}, 2, 2, grown,
            3, 3);
        System.out.println("resampled up " + hex(grown, 0, 9));
        int[] shrunk = new int[2];
        BitMask_pppppppppppqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqq.resample(new int[] {1, 2, 3, 4, 5, 6, 7, 8,
            9}, 3, 3, shrunk, 1, 2);
        System.out.println("resampled down " + hex(shrunk, 0, 2));
        int[] same = new int[4];
        BitMask_pppppppppppqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqq.resample(new int[] {1, 2, 3, 4}, 2, 2, same,
            2, 2);
        System.out.println("same size copied " + hex(same, 0, 4));
        outside("resampled from a short array", new Runnable() {
            public void run() {
                BitMask_pppppppppppqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqq.resample(new int[3], 2, 2,
                    new int[9], 3, 3);
            }
        });

        int[] keyed = {0x00111111, 0x00222222, 0x00333333, 0x00444444};
        BitMask_pppppppppppqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqq.alphaFromColours(keyed, null, 1, 3, 0x222222,
            0x444444);
        System.out.println("alpha from keys " + hex(keyed, 0, 4));
        BitMask_pppppppppppqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqq.alphaFromColours(keyed, new int[] {0, 0,
            0xff000000, 1}, 0, 4, 0, 0);
        System.out.println("alpha from colours " + hex(keyed, 0, 4));
        outside("range past the colours", new Runnable() {
            public void run() {
                BitMask_pppppppppppqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqq.alphaFromColours(new int[4],
                    new int[2], 0, 4, 0, 0);
            }
        });

        Field bits = BitMask_pppppppppppqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqq.class.getDeclaredField("bits");
        bits.setAccessible(true);
        final BitMask_pppppppppppqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqq shortBits = mask(16, 4);
        bits.set(shortBits, new byte[7]);
        outside("bits shorter than the size", new Runnable() {
            public void run() {
                shortBits.invert();
            }
        });
    }

    public static void main(String[] args) throws Exception {
        pictures();
        scaledDecoding();
        averaging();
        masks();
    }
}
