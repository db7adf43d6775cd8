package java.util.zip;

import java.io.EOFException;
import java.io.FilterInputStream;
import java.io.IOException;
import java.io.InputStream;

/**
 * Inflates the deflate data read from another stream. It reads the other
 * stream into its buffer only when the inflater needs input, so what the
 * inflater has not consumed stays in the buffer (getRemaining bytes at its
 * end) for subclasses that read a trailer.
 */
public class InflaterInputStream extends FilterInputStream {
    protected Inflater inf;
    protected byte[] buf;
    protected int len;
    protected boolean usesDefaultInflater;

    private boolean closed;
    private boolean reachedEnd;
    private final byte[] single = new byte[1];

    public InflaterInputStream(InputStream in, Inflater inf, int size) {
        super(in);
        if (in == null || inf == null) {
            throw new NullPointerException();
        }
        if (size <= 0) {
            throw new IllegalArgumentException("buffer size <= 0");
        }
        this.inf = inf;
        this.buf = new byte[size];
    }

    public InflaterInputStream(InputStream in, Inflater inf) {
        this(in, inf, 512);
    }

    public InflaterInputStream(InputStream in) {
        this(in, new Inflater());
        usesDefaultInflater = true;
    }

    public int read() throws IOException {
        ensureOpen();
        return read(single, 0, 1) == -1 ? -1 : single[0] & 0xFF;
    }

    public int read(byte[] b, int off, int length) throws IOException {
        ensureOpen();
        if (b == null) {
            throw new NullPointerException();
        }
        if (off < 0 || length < 0 || length > b.length - off) {
            throw new IndexOutOfBoundsException();
        }
        if (length == 0) {
            return 0;
        }
        try {
            int n;
            while ((n = inf.inflate(b, off, length)) == 0) {
                if (inf.finished() || inf.needsDictionary()) {
                    reachedEnd = true;
                    return -1;
                }
                if (inf.needsInput()) {
                    fill();
                }
            }
            return n;
        } catch (DataFormatException e) {
            String message = e.getMessage();
            throw new ZipException(message != null ? message : "Invalid ZLIB data format");
        }
    }

    /** 0 once the end of the inflated data is reached, else 1. */
    public int available() throws IOException {
        ensureOpen();
        if (reachedEnd || inf.finished()) {
            reachedEnd = true;
            return 0;
        }
        return 1;
    }

    public long skip(long n) throws IOException {
        if (n < 0) {
            throw new IllegalArgumentException("negative skip length");
        }
        ensureOpen();
        int max = (int) Math.min(n, Integer.MAX_VALUE);
        byte[] scratch = new byte[Math.min(max, 512)];
        int total = 0;
        while (total < max) {
            int got = read(scratch, 0, Math.min(max - total, scratch.length));
            if (got == -1) {
                reachedEnd = true;
                break;
            }
            total += got;
        }
        return total;
    }

    public void close() throws IOException {
        if (!closed) {
            if (usesDefaultInflater) {
                inf.end();
            }
            in.close();
            closed = true;
        }
    }

    /** Reads the next bufferful of deflate data into the inflater. */
    protected void fill() throws IOException {
        ensureOpen();
        len = in.read(buf, 0, buf.length);
        if (len == -1) {
            throw new EOFException("Unexpected end of ZLIB input stream");
        }
        inf.setInput(buf, 0, len);
    }

    public boolean markSupported() {
        return false;
    }

    public synchronized void mark(int readLimit) {
    }

    public synchronized void reset() throws IOException {
        throw new IOException("mark/reset not supported");
    }

    void ensureOpen() throws IOException {
        if (closed) {
            throw new IOException("Stream closed");
        }
    }
}
