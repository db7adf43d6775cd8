package ixo.io;

import java.io.IOException;
import java.io.InputStream;

/**
 * Standard input, read through the machine's stream natives. The native
 * stream is asked for on the first read, so that programs that never read
 * need no such stream; a machine without one reads as empty.
 */
public final class ConsoleInputStream extends InputStream {
    /** Null until the first read, and after close. */
    private PlatformStream_gggghhh stream;
    private boolean closed;

    public ConsoleInputStream() {
    }

    public int read() throws IOException {
        PlatformStream_gggghhh input = open();
        return input == null ? -1 : input.read();
    }

    public int read(byte[] bytes, int offset, int length) throws IOException {
        if (offset < 0 || length < 0 || offset > bytes.length - length) {
            throw new IndexOutOfBoundsException();
        }
        if (length == 0) {
            return 0;
        }
        PlatformStream_gggghhh input = open();
        return input == null ? -1 : input.read(bytes, offset, length);
    }

    public synchronized void close() throws IOException {
        PlatformStream_gggghhh input = stream;
        stream = null;
        closed = true;
        if (input != null) {
            input.close();
        }
    }

    /** The stream to read from, null for a missing standard input. */
    private synchronized PlatformStream_gggghhh open() throws IOException {
        if (closed) {
            throw new IOException("Stream closed");
        }
        if (stream == null) {
            stream = PlatformStream_gggghhh.standardInput();
        }
        return stream;
    }
}
