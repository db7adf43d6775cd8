package ixo.fx;

import java.io.IOException;
import java.util.zip.CRC32;

/**
 * The chunk structure of a PNG file: the signature, every chunk's CRC, the
 * header chunk (first, 13 bytes, a size in range, compression and filter
 * method 0), the palette and transparency, and the image data of all IDAT
 * chunks joined. The pixel format (colour type and bit depth, interlace
 * method) is checked by the machine's decoder.
 */
final class PngChunks {
    private static final byte[] SIGNATURE = {(byte) 0x89, 'P', 'N', 'G', 13, 10, 26, 10};
    private static final int IHDR = 0x49484452;
    private static final int PLTE = 0x504c5445;
    private static final int TRNS = 0x74524e53;
    private static final int IDAT = 0x49444154;
    private static final int IEND = 0x49454e44;

    private PngChunks() {
    }

    static boolean hasSignature(byte[] file) {
        if (file.length < SIGNATURE.length) {
            return false;
        }
        for (int i = 0; i < SIGNATURE.length; i++) {
            if (file[i] != SIGNATURE[i]) {
                return false;
            }
        }
        return true;
    }

    /** Fills the source from the chunks and answers the joined image data. */
    static byte[] read(byte[] file, ImageSource5 source) throws IOException {
        if (!hasSignature(file)) {
            throw new IOException("Not a PNG file");
        }
        java.io.ByteArrayOutputStream data = new java.io.ByteArrayOutputStream();
        boolean first = true;
        int at = SIGNATURE.length;
        while (true) {
            if (file.length - at < 12) {
                throw new IOException("PNG file is cut short");
            }
            int length = bigEndian(file, at);
            int type = bigEndian(file, at + 4);
            if (length < 0 || length > file.length - at - 12) {
                throw new IOException("PNG chunk is cut short");
            }
            checkCrc(file, at, length);
            int body = at + 8;
            if (first != (type == IHDR)) {
                throw new IOException("PNG header chunk is not first");
            }
            first = false;
            if (type == IEND) {
                break;
            } else if (type == IHDR) {
                readHeader(file, body, length, source);
            } else if (type == PLTE && source.colorType == 3) {
                // Truecolour images may suggest a palette; only palette
                // images use one.
                source.palette = copy(file, body, length);
            } else if (type == TRNS && (source.colorType == 0 || source.colorType == 2 || source.colorType == 3)) {
                readTransparency(file, body, length, source);
            } else if (type == IDAT) {
                data.write(file, body, length);
            }
            at = body + length + 4;
        }
        return data.toByteArray();
    }

    private static void checkCrc(byte[] file, int at, int length) throws IOException {
        CRC32 crc = new CRC32();
        crc.update(file, at + 4, length + 4);
        if ((int) crc.getValue() != bigEndian(file, at + 8 + length)) {
            throw new IOException("PNG chunk checksum is wrong");
        }
    }

    private static void readHeader(byte[] file, int at, int length, ImageSource5 source) throws IOException {
        if (length != 13) {
            throw new IOException("PNG header has the wrong length");
        }
        source.width = bigEndian(file, at);
        source.height = bigEndian(file, at + 4);
        source.bitDepth = file[at + 8] & 0xFF;
        source.colorType = file[at + 9] & 0xFF;
        source.compression = file[at + 10] & 0xFF;
        source.filter = file[at + 11] & 0xFF;
        source.interlace = file[at + 12] & 0xFF;
        if (source.width <= 0 || source.height <= 0 || source.compression != 0 || source.filter != 0) {
            throw new IOException("PNG header is invalid");
        }
    }

    // Palette images: one alpha byte per entry. Grey and truecolour: 16-bit
    // samples, whose high bytes (16-bit images, with the low bytes apart) or
    // low bytes make the key.
    private static void readTransparency(byte[] file, int at, int length, ImageSource5 source) {
        source.transparency = copy(file, at, length);
        if (source.colorType == 0 && length >= 2) {
            source.transparentColor = (file[at] & 0xFF) << 8 | file[at + 1] & 0xFF;
        } else if (source.colorType == 2 && length >= 6) {
            int high = source.bitDepth == 16 ? 0 : 1;
            source.transparentColor = key(file, at + high);
            source.transparentLow = key(file, at + 1);
        }
    }

    private static int key(byte[] file, int at) {
        return (file[at] & 0xFF) << 16 | (file[at + 2] & 0xFF) << 8 | file[at + 4] & 0xFF;
    }

    private static byte[] copy(byte[] file, int at, int length) {
        byte[] bytes = new byte[length];
        System.arraycopy(file, at, bytes, 0, length);
        return bytes;
    }

    static int bigEndian(byte[] b, int at) {
        return (b[at] & 0xFF) << 24 | (b[at + 1] & 0xFF) << 16 | (b[at + 2] & 0xFF) << 8 | b[at + 3] & 0xFF;
    }
}
