import ixo.fx.Color;
import ixo.fx.Graphics;
import ixo.fx.Image;
import ixo.fx.ImageDecoder;
import ixo.fx.Picture;

import java.io.BufferedOutputStream;
import java.io.BufferedReader;
import java.io.FileInputStream;
import java.io.FileOutputStream;
import java.io.IOException;
import java.io.InputStreamReader;
import java.io.OutputStream;
import java.util.StringTokenizer;

/**
 * Decodes image files through the class library's decoders and writes the
 * pixels as a binary PPM and the alpha as a binary PGM.
 *
 *   WindowDecodeImage IMAGE OUT.ppm [OUT.pgm]
 *   WindowDecodeImage -list FILE     lines of "MODE IMAGE OUT.ppm OUT.pgm"
 *   WindowDecodeImage -together IMAGE THREADS ROUNDS
 *
 * MODE is async (a decode on a worker), sync (on the calling thread) or
 * picture (into a Picture, which settles its transparency), or grey,
 * grey-mask or grey-key (a picture drawn over grey, see overGrey). A file the
 * decoder rejects is reported on stderr and makes the exit status 1.
 * -together runs decodes on the calling thread and on workers at the same
 * time from several threads and prints how many succeeded.
 */
public class WindowDecodeImage {
    public static void main(String[] args) throws Exception {
        if (args.length >= 2 && args[0].equals("-list")) {
            System.exit(decodeList(args[1]) ? 0 : 1);
        } else if (args.length == 4 && args[0].equals("-together")) {
            together(args[1], Integer.parseInt(args[2]), Integer.parseInt(args[3]));
        } else if (args.length == 2 || args.length == 3) {
            System.exit(decodeFile("async", args[0], args[1], args.length == 3 ? args[2] : null) ? 0 : 1);
        } else {
            System.out.println("usage: WindowDecodeImage IMAGE OUT.ppm [OUT.pgm] | -list FILE"
                    + " | -together IMAGE THREADS ROUNDS");
            System.exit(2);
        }
    }

    static boolean decodeList(String list) throws IOException {
        BufferedReader lines = new BufferedReader(new InputStreamReader(new FileInputStream(list)));
        boolean all = true;
        String line;
        while ((line = lines.readLine()) != null) {
            StringTokenizer tokens = new StringTokenizer(line);
            String[] parts = new String[4];
            int count = 0;
            while (tokens.hasMoreTokens() && count < 4) {
                parts[count++] = tokens.nextToken();
            }
            if (count == 4) {
                all &= decodeFile(parts[0], parts[1], parts[2], parts[3]);
            }
        }
        lines.close();
        return all;
    }

    static boolean decodeFile(String mode, String path, String ppm, String pgm) {
        try {
            ImageDecoder decoder = open(path);
            int width = decoder.width();
            int height = decoder.height();
            if (width <= 0 || height <= 0) {
                throw new IOException("the image has no rows (" + width + " x " + height + ")");
            }
            if ((long) width * height > 1 << 26) {
                throw new IOException("the image is too large (" + width + " x " + height + ")");
            }
            int[] pixels = new int[width * height];
            if (mode.equals("picture")) {
                Picture picture = new Picture(decoder);
                picture.getPixels(pixels, 0, 0, 0, width, height, width);
            } else if (mode.startsWith("grey")) {
                overGrey(mode, path, width, height, pixels);
            } else {
                Image image = new Image(width, height, Image.ARGB);
                boolean decoded = mode.equals("sync") ? decoder.decodeIntoNow(image) : decoder.decodeInto(image);
                if (!decoded) {
                    throw new IOException("the image data is corrupt");
                }
                image.getPixels(pixels, 0, 0, 0, width, height, width);
            }
            write(ppm, "P6", width, height, pixels, true);
            if (pgm != null) {
                write(pgm, "P5", width, height, pixels, false);
            }
            return true;
        } catch (IOException e) {
            System.err.println(path + ": " + e.getMessage());
            return false;
        }
    }

    // Decodes the file into a picture whose transparency is its own
    // ("grey"), a mask of alternate pixels ("grey-mask") or the colour of
    // its first pixel as the key ("grey-key"), draws it over grey and
    // checks each pixel against a decode into an image: a shown one is
    // drawn in its colour, a hidden one leaves the grey and reads back from
    // the picture as 0. The pixels are what was drawn.
    static void overGrey(String mode, String path, int width, int height, int[] pixels) throws IOException {
        final int grey = 0xff808080;
        Image decoded = new Image(width, height, Image.ARGB);
        int[] reference = new int[width * height];
        if (!open(path).decodeIntoNow(decoded)) {
            throw new IOException("the image data is corrupt");
        }
        decoded.getPixels(reference, 0, 0, 0, width, height, width);
        byte[] mask = null;
        Color key = null;
        if (mode.equals("grey-mask")) {
            int rowBytes = (width + 7) / 8;
            mask = new byte[rowBytes * height];
            for (int y = 0; y < height; y++) {
                for (int i = 0; i < rowBytes; i++) {
                    mask[y * rowBytes + i] = (byte) (y % 2 == 0 ? 0xaa : 0x55);
                }
            }
        } else if (mode.equals("grey-key")) {
            key = new Color(reference[0] >> 16 & 0xff, reference[0] >> 8 & 0xff, reference[0] & 0xff);
        }
        Picture picture = new Picture(open(path), mask, key);
        int[] own = new int[width * height];
        picture.getPixels(own, 0, 0, 0, width, height, width);
        Image canvas = new Image(width, height, Image.RGB);
        for (int i = 0; i < pixels.length; i++) {
            pixels[i] = grey;
        }
        canvas.setPixels(pixels, 0, 0, 0, width, height, width);
        new Graphics(canvas).drawPicture(picture, 0, 0);
        canvas.getPixels(pixels, 0, 0, 0, width, height, width);
        int wrong = 0;
        int hidden = 0;
        for (int y = 0; y < height; y++) {
            for (int x = 0; x < width; x++) {
                int i = y * width + x;
                boolean shown = mask != null ? (mask[y * ((width + 7) / 8) + x / 8] & 0x80 >> (x & 7)) != 0
                        : key != null ? (reference[i] & 0xffffff) != (reference[0] & 0xffffff)
                        : reference[i] >>> 24 != 0;
                hidden += shown ? 0 : 1;
                int colour = shown ? reference[i] | 0xff000000 : grey;
                if (pixels[i] != colour || own[i] != (shown ? colour : 0)) {
                    wrong++;
                }
            }
        }
        if (wrong > 0 || hidden == 0) {
            throw new IOException(wrong + " of " + hidden + " hidden and " + (pixels.length - hidden)
                    + " shown pixels drawn over grey are wrong");
        }
    }

    static ImageDecoder open(String path) throws IOException {
        FileInputStream in = new FileInputStream(path);
        try {
            return ImageDecoder.open(in);
        } finally {
            in.close();
        }
    }

    static void write(String path, String magic, int width, int height, int[] pixels, boolean colour)
            throws IOException {
        OutputStream out = new BufferedOutputStream(new FileOutputStream(path));
        out.write((magic + "\n" + width + " " + height + "\n255\n").getBytes());
        for (int i = 0; i < pixels.length; i++) {
            int p = pixels[i];
            if (colour) {
                out.write(p >> 16);
                out.write(p >> 8);
                out.write(p);
            } else {
                out.write(p >>> 24);
            }
        }
        out.close();
    }

    // Threads that each decode the file ROUNDS times, alternating between a
    // decode on the calling thread and one on a worker.
    static void together(final String path, int threads, final int rounds) throws Exception {
        final int[] succeeded = new int[1];
        Thread[] running = new Thread[threads];
        for (int t = 0; t < threads; t++) {
            final int first = t;
            running[t] = new Thread() {
                public void run() {
                    for (int r = 0; r < rounds; r++) {
                        try {
                            ImageDecoder decoder = open(path);
                            Image image = new Image(decoder.width(), decoder.height(), Image.RGB);
                            boolean sync = (first + r) % 2 == 0;
                            if (sync ? decoder.decodeIntoNow(image) : decoder.decodeInto(image)) {
                                synchronized (succeeded) {
                                    succeeded[0]++;
                                }
                            }
                        } catch (IOException e) {
                            System.err.println(e.getMessage());
                        }
                    }
                }
            };
            running[t].start();
        }
        for (int t = 0; t < threads; t++) {
            running[t].join();
        }
        System.out.println(succeeded[0] + " of " + threads * rounds + " decodes succeeded");
    }
}
