package java.util.zip;

import java.io.EOFException;
import java.io.IOException;
import java.io.InputStream;

/**
 * Reads gzip data: members of a header, raw deflate data and a trailer
 * whose CRC-32 and length are checked. Members that follow one another are
 * read as one stream; bytes after the last member that do not start a
 * header end it.
 */
public class GZIPInputStream extends InflaterInputStream {
    public static final int GZIP_MAGIC = 0x8b1f;

    private static final int FHCRC = 2;
    private static final int FEXTRA = 4;
    private static final int FNAME = 8;
    private static final int FCOMMENT = 16;
    private static final int TRAILER_SIZE = 8;

    protected CRC32 crc = new CRC32();
    protected boolean eos;

    private boolean closed;
    /** Where the bytes after the deflate data come from: what the inflater left, then the other stream. */
    private int leftAt;
    private int leftEnd;

    public GZIPInputStream(InputStream in, int size) throws IOException {
        super(in, new Inflater(true), size);
        usesDefaultInflater = true;
        readHeader();
    }

    public GZIPInputStream(InputStream in) throws IOException {
        this(in, 512);
    }

    public int read(byte[] b, int off, int length) throws IOException {
        ensureOpen();
        if (eos) {
            return -1;
        }
        int n = super.read(b, off, length);
        if (n == -1) {
            if (readTrailer()) {
                eos = true;
            } else {
                return read(b, off, length);
            }
        } else {
            crc.update(b, off, n);
        }
        return n;
    }

    public void close() throws IOException {
        if (!closed) {
            super.close();
            eos = true;
            closed = true;
        }
    }

    /** Reads a member's header (its CRC-32 as it goes); the bytes it took. */
    private int readHeader() throws IOException {
        crc.reset();
        if (readUShort() != GZIP_MAGIC) {
            throw new ZipException("Not in GZIP format");
        }
        if (readUByte() != Deflater.DEFLATED) {
            throw new ZipException("Unsupported compression method");
        }
        int flags = readUByte();
        skipBytes(6);
        int n = 10;
        if ((flags & FEXTRA) != 0) {
            int extra = readUShort();
            skipBytes(extra);
            n += extra + 2;
        }
        if ((flags & FNAME) != 0) {
            n += skipText();
        }
        if ((flags & FCOMMENT) != 0) {
            n += skipText();
        }
        if ((flags & FHCRC) != 0) {
            int expected = (int) crc.getValue() & 0xFFFF;
            if (readUShort() != expected) {
                throw new ZipException("Corrupt GZIP header");
            }
            n += 2;
        }
        crc.reset();
        return n;
    }

    /**
     * Checks the trailer; true at the end of the data, false when another
     * member follows (its header read and the inflater restarted on the
     * bytes after it).
     */
    private boolean readTrailer() throws IOException {
        long actualCrc = crc.getValue();
        leftAt = len - inf.getRemaining();
        leftEnd = len;
        long expectedCrc = readUInt();
        long expectedSize = readUInt();
        if (expectedCrc != actualCrc || expectedSize != (inf.getBytesWritten() & 0xFFFFFFFFL)) {
            throw new ZipException("Corrupt GZIP trailer");
        }
        if (leftAt == leftEnd && in.available() <= 0) {
            return true;
        }
        try {
            readHeader();
        } catch (IOException notAMember) {
            return true;
        }
        inf.reset();
        if (leftAt < leftEnd) {
            inf.setInput(buf, leftAt, leftEnd - leftAt);
        }
        return false;
    }

    /** Within a header or trailer: the next byte, from the buffer's rest first. */
    private int readUByte() throws IOException {
        int b;
        if (leftAt < leftEnd) {
            b = buf[leftAt++] & 0xFF;
        } else {
            b = in.read();
            if (b == -1) {
                throw new EOFException();
            }
            if (b < -1 || b > 255) {
                throw new IOException(in.getClass().getName() + ".read() returned value out of range -1..255: " + b);
            }
        }
        crc.update(b);
        return b;
    }

    private int readUShort() throws IOException {
        int low = readUByte();
        return (readUByte() << 8) | low;
    }

    private long readUInt() throws IOException {
        long low = readUShort();
        return ((long) readUShort() << 16) | low;
    }

    private void skipBytes(int n) throws IOException {
        for (int i = 0; i < n; i++) {
            readUByte();
        }
    }

    /** Skips a zero-terminated text; its length with the zero. */
    private int skipText() throws IOException {
        int n = 1;
        while (readUByte() != 0) {
            n++;
        }
        return n;
    }
}
