package ixo.io;

import java.io.IOException;
import java.io.InputStream;

/**
 * Standard input, read through the machine's stream natives. The native
 * stream is asked for on the first read, so that programs that never read
 * need no such stream.
 */
public final class ConsoleInputStream extends InputStream {
    /** The native stream's address; 0 until the first read, and after close. */
    private int stream;
    private boolean closed;

    public ConsoleInputStream() {
    }

    public int read() throws IOException {
        return open() ? (int) PlatformStream_gggghhh.streamOperation(stream, PlatformStream_gggghhh.READ, null, 0, 1)
                : -1;
    }

    public int read(byte[] bytes, int offset, int length) throws IOException {
        if (offset < 0 || length < 0 || offset > bytes.length - length) {
            throw new IndexOutOfBoundsException();
        }
        if (length == 0) {
            return 0;
        }
        if (!open()) {
            return -1;
        }
        return (int) PlatformStream_gggghhh.streamOperation(stream, PlatformStream_gggghhh.READ, bytes, offset, length);
    }

    public synchronized void close() throws IOException {
        if (stream != 0) {
            PlatformStream_gggghhh.streamOperation(stream, PlatformStream_gggghhh.CLOSE, null, 0, 0);
        }
        stream = 0;
        closed = true;
    }

    /** Whether there is a stream to read from; a missing standard input reads as empty. */
    private synchronized boolean open() {
        if (stream == 0 && !closed) {
            stream = PlatformStream_gggghhh.standardStreamV(PlatformStream_gggghhh.STANDARD_INPUT);
            closed = stream == 0;
        }
        return stream != 0;
    }
}
