package java.io;

import ixo.io.PlatformStream_gggghhh;

/** Reads a file through the machine's file stream. */
public class FileInputStream extends InputStream {
    private final PlatformStream_gggghhh stream;
    private final Object closeLock = new Object();
    private boolean closed;

    public FileInputStream(String name) throws FileNotFoundException {
        if (name == null) {
            throw new NullPointerException();
        }
        stream = FileOutputStream.open(name, 'r');
    }

    public FileInputStream(File file) throws FileNotFoundException {
        this(file.getPath());
    }

    public int read() throws IOException {
        return stream.read();
    }

    public int read(byte[] bytes) throws IOException {
        return read(bytes, 0, bytes.length);
    }

    public int read(byte[] bytes, int offset, int length) throws IOException {
        OutputStream.checkRange(bytes, offset, length);
        return stream.read(bytes, offset, length);
    }

    /** Skips by moving the position; never past the end of the file. */
    public long skip(long n) throws IOException {
        return stream.skip(n);
    }

    /** The bytes between the position and the end of the file. */
    public int available() throws IOException {
        long left = stream.length() - stream.position();
        return left <= 0 ? 0 : (int) Math.min(left, Integer.MAX_VALUE);
    }

    public void close() throws IOException {
        synchronized (closeLock) {
            if (closed) {
                return;
            }
            closed = true;
        }
        stream.close();
    }
}
