package ixo.fx;

import java.io.IOException;

/**
 * The headers of a BMP file: the file header and an info header of at least
 * the 40 bytes of BITMAPINFOHEADER (the older 12-byte form is refused),
 * with the palette of 1- to 8-bit images after it. The machine's decoder
 * reads the pixel rows from the file's start itself.
 */
final class BmpHeader {
    private static final int FILE_HEADER = 14;
    private static final int INFO_HEADER = 40;

    private BmpHeader() {
    }

    static boolean hasSignature(byte[] file) {
        return file.length >= 2 && file[0] == 'B' && file[1] == 'M';
    }

    static void read(byte[] file, ImageSource5 source) throws IOException {
        if (!hasSignature(file) || file.length < FILE_HEADER + INFO_HEADER) {
            throw new IOException("Not a BMP file");
        }
        int headerSize = littleEndian(file, 14);
        if (headerSize < INFO_HEADER) {
            throw new IOException("BMP header form is not supported");
        }
        source.width = littleEndian(file, 18);
        source.height = littleEndian(file, 22);
        source.bitDepth = (file[28] & 0xFF) | (file[29] & 0xFF) << 8;
        source.compression = littleEndian(file, 30);
        source.colorType = source.bitDepth <= 8 ? 3 : 2;
        source.fourBytePalette = true;
        if (source.bitDepth <= 8) {
            source.palette = palette(file, FILE_HEADER + (long) headerSize, littleEndian(file, 46), source.bitDepth);
        }
    }

    // The entries the header announces (all 2^depth when it says 0), as far
    // as the file holds them, at most 256.
    private static byte[] palette(byte[] file, long at, int used, int depth) {
        long count = used != 0 ? used & 0xFFFFFFFFL : 1L << depth;
        count = Math.min(Math.min(count, 256), Math.max(0, (file.length - at) / 4));
        byte[] entries = new byte[(int) count * 4];
        System.arraycopy(file, (int) at, entries, 0, entries.length);
        return entries;
    }

    static int littleEndian(byte[] b, int at) {
        return b[at] & 0xFF | (b[at + 1] & 0xFF) << 8 | (b[at + 2] & 0xFF) << 16 | (b[at + 3] & 0xFF) << 24;
    }
}
