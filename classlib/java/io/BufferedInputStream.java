package java.io;

/**
 * Reads the stream below in large blocks and serves small reads from its
 * buffer; supports mark and reset within the read limit.
 */
public class BufferedInputStream extends FilterInputStream {
    protected volatile byte[] buf;
    protected int count;
    protected int pos;
    protected int markpos = -1;
    protected int marklimit;

    public BufferedInputStream(InputStream in) {
        this(in, 8192);
    }

    public BufferedInputStream(InputStream in, int size) {
        super(in);
        if (size <= 0) {
            throw new IllegalArgumentException("Buffer size <= 0");
        }
        buf = new byte[size];
    }

    private InputStream input() throws IOException {
        if (in == null) {
            throw new IOException("Stream closed");
        }
        return in;
    }

    /** Reads once more from below, keeping the marked bytes while the limit allows. */
    private void fill() throws IOException {
        if (markpos < 0) {
            pos = 0;
        } else if (pos >= buf.length) {
            if (markpos > 0) {
                int kept = pos - markpos;
                System.arraycopy(buf, markpos, buf, 0, kept);
                pos = kept;
                markpos = 0;
            } else if (buf.length >= marklimit) {
                markpos = -1;
                pos = 0;
            } else {
                byte[] bigger = new byte[Math.min(buf.length * 2, marklimit)];
                System.arraycopy(buf, 0, bigger, 0, pos);
                buf = bigger;
            }
        }
        count = pos;
        int n = input().read(buf, pos, buf.length - pos);
        if (n > 0) {
            count = n + pos;
        }
    }

    public synchronized int read() throws IOException {
        if (pos >= count) {
            fill();
            if (pos >= count) {
                return -1;
            }
        }
        return buf[pos++] & 0xff;
    }

    public synchronized int read(byte[] bytes, int offset, int length) throws IOException {
        OutputStream.checkRange(bytes, offset, length);
        input();
        if (length == 0) {
            return 0;
        }
        int available = count - pos;
        if (available <= 0) {
            // A large read with no mark goes straight to the stream below.
            if (length >= buf.length && markpos < 0) {
                return input().read(bytes, offset, length);
            }
            fill();
            available = count - pos;
            if (available <= 0) {
                return -1;
            }
        }
        int n = Math.min(available, length);
        System.arraycopy(buf, pos, bytes, offset, n);
        pos += n;
        return n;
    }

    public synchronized long skip(long n) throws IOException {
        input();
        if (n <= 0) {
            return 0;
        }
        long available = count - pos;
        if (available <= 0) {
            if (markpos < 0) {
                return input().skip(n);
            }
            fill();
            available = count - pos;
            if (available <= 0) {
                return 0;
            }
        }
        long skipped = Math.min(available, n);
        pos += (int) skipped;
        return skipped;
    }

    public synchronized int available() throws IOException {
        int left = count - pos;
        int below = input().available();
        return left > Integer.MAX_VALUE - below ? Integer.MAX_VALUE : left + below;
    }

    public synchronized void mark(int readLimit) {
        marklimit = readLimit;
        markpos = pos;
    }

    public synchronized void reset() throws IOException {
        input();
        if (markpos < 0) {
            throw new IOException("Resetting to invalid mark");
        }
        pos = markpos;
    }

    public boolean markSupported() {
        return true;
    }

    public void close() throws IOException {
        InputStream below = in;
        in = null;
        buf = null;
        if (below != null) {
            below.close();
        }
    }
}
