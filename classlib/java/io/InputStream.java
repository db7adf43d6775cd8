package java.io;

/** A source of bytes. Subclasses read single bytes; the array form reads them one by one. */
public abstract class InputStream implements Closeable {
    public InputStream() {
    }

    /** The next byte from 0 to 255, or -1 at the end. */
    public abstract int read() throws IOException;

    public int read(byte[] bytes) throws IOException {
        return read(bytes, 0, bytes.length);
    }

    /**
     * Reads at least one byte unless at the end (-1); stops early at the
     * end or when a later byte fails.
     */
    public int read(byte[] bytes, int offset, int length) throws IOException {
        OutputStream.checkRange(bytes, offset, length);
        if (length == 0) {
            return 0;
        }
        int b = read();
        if (b < 0) {
            return -1;
        }
        bytes[offset] = (byte) b;
        int n = 1;
        try {
            for (; n < length && (b = read()) >= 0; n++) {
                bytes[offset + n] = (byte) b;
            }
        } catch (IOException ignored) {
            // The bytes read so far are the answer.
        }
        return n;
    }

    public long skip(long n) throws IOException {
        long skipped = 0;
        while (skipped < n && read() >= 0) {
            skipped++;
        }
        return skipped;
    }

    public int available() throws IOException {
        return 0;
    }

    public void close() throws IOException {
    }

    public synchronized void mark(int readLimit) {
    }

    public synchronized void reset() throws IOException {
        throw new IOException("mark/reset not supported");
    }

    public boolean markSupported() {
        return false;
    }
}
