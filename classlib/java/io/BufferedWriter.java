package java.io;

/** Collects characters and passes them to the writer below in blocks. */
public class BufferedWriter extends Writer {
    private Writer out;
    private final char[] buffer;
    private int count;

    public BufferedWriter(Writer out) {
        this(out, 8192);
    }

    public BufferedWriter(Writer out, int size) {
        super(out);
        if (size <= 0) {
            throw new IllegalArgumentException("Buffer size <= 0");
        }
        this.out = out;
        buffer = new char[size];
    }

    private void ensureOpen() throws IOException {
        if (out == null) {
            throw new IOException("Stream closed");
        }
    }

    private void flushBuffer() throws IOException {
        if (count > 0) {
            out.write(buffer, 0, count);
            count = 0;
        }
    }

    public void write(int c) throws IOException {
        synchronized (lock) {
            ensureOpen();
            if (count >= buffer.length) {
                flushBuffer();
            }
            buffer[count++] = (char) c;
        }
    }

    public void write(char[] chars, int offset, int length) throws IOException {
        Reader.checkRange(chars, offset, length);
        synchronized (lock) {
            ensureOpen();
            if (length >= buffer.length) {
                flushBuffer();
                out.write(chars, offset, length);
                return;
            }
            if (length > buffer.length - count) {
                flushBuffer();
            }
            System.arraycopy(chars, offset, buffer, count, length);
            count += length;
        }
    }

    public void write(String text, int offset, int length) throws IOException {
        synchronized (lock) {
            ensureOpen();
            while (length > 0) {
                if (count >= buffer.length) {
                    flushBuffer();
                }
                int n = Math.min(length, buffer.length - count);
                text.getChars(offset, offset + n, buffer, count);
                count += n;
                offset += n;
                length -= n;
            }
        }
    }

    /** Writes the line separator, "\n". */
    public void newLine() throws IOException {
        write('\n');
    }

    public void flush() throws IOException {
        synchronized (lock) {
            ensureOpen();
            flushBuffer();
            out.flush();
        }
    }

    public void close() throws IOException {
        synchronized (lock) {
            if (out == null) {
                return;
            }
            try {
                flushBuffer();
            } finally {
                out.close();
                out = null;
            }
        }
    }
}
