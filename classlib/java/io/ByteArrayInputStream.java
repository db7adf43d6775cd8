package java.io;

/** Reads the bytes of an array; closing it changes nothing. */
public class ByteArrayInputStream extends InputStream {
    protected byte[] buf;
    protected int pos;
    protected int mark;
    protected int count;

    public ByteArrayInputStream(byte[] bytes) {
        this(bytes, 0, bytes.length);
    }

    public ByteArrayInputStream(byte[] bytes, int offset, int length) {
        buf = bytes;
        pos = offset;
        count = Math.min(offset + length, bytes.length);
        mark = offset;
    }

    public synchronized int read() {
        return pos < count ? buf[pos++] & 0xff : -1;
    }

    public synchronized int read(byte[] bytes, int offset, int length) {
        OutputStream.checkRange(bytes, offset, length);
        if (pos >= count) {
            return -1;
        }
        int n = Math.min(length, count - pos);
        if (n <= 0) {
            return 0;
        }
        System.arraycopy(buf, pos, bytes, offset, n);
        pos += n;
        return n;
    }

    public synchronized long skip(long n) {
        long k = Math.max(0, Math.min(n, count - pos));
        pos += (int) k;
        return k;
    }

    public synchronized int available() {
        return count - pos;
    }

    public boolean markSupported() {
        return true;
    }

    public void mark(int readLimit) {
        mark = pos;
    }

    public synchronized void reset() {
        pos = mark;
    }

    public void close() throws IOException {
    }
}
