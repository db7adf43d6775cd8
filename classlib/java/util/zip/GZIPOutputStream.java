package java.util.zip;

import java.io.IOException;
import java.io.OutputStream;

/**
 * Writes gzip data: a ten-byte header (no name, time 0, operating system
 * unknown), raw deflate data, and a trailer of the CRC-32 and the length
 * modulo 2^32, both little-endian.
 */
public class GZIPOutputStream extends DeflaterOutputStream {
    private static final int TRAILER_SIZE = 8;
    private static final byte[] HEADER = {0x1f, (byte) 0x8b, Deflater.DEFLATED, 0, 0, 0, 0, 0, 0, (byte) 255};

    protected CRC32 crc = new CRC32();

    public GZIPOutputStream(OutputStream out, int size) throws IOException {
        super(out, new Deflater(Deflater.DEFAULT_COMPRESSION, true), size);
        usesDefaultDeflater = true;
        out.write(HEADER, 0, HEADER.length);
        crc.reset();
    }

    public GZIPOutputStream(OutputStream out) throws IOException {
        this(out, 512);
    }

    public synchronized void write(byte[] b, int off, int length) throws IOException {
        super.write(b, off, length);
        crc.update(b, off, length);
    }

    /** Ends the deflate data and writes the trailer, without closing the other stream. */
    public void finish() throws IOException {
        if (def.finished()) {
            return;
        }
        def.finish();
        while (!def.finished()) {
            deflate();
        }
        byte[] trailer = new byte[TRAILER_SIZE];
        putInt(trailer, 0, (int) crc.getValue());
        putInt(trailer, 4, def.getTotalIn());
        out.write(trailer, 0, TRAILER_SIZE);
    }

    private static void putInt(byte[] bytes, int at, int value) {
        for (int i = 0; i < 4; i++) {
            bytes[at + i] = (byte) (value >>> (8 * i));
        }
    }
}
