package ixo.io;

import java.io.IOException;
import java.io.OutputStream;

/**
 * Standard output or standard error: every write is one call of the
 * machine's print native with the bytes, which the console build writes
 * out unchanged (and the windowed build decodes as UTF-8). Closing it ends
 * the standard stream for good; later writes throw IOException.
 */
public final class ConsoleOutputStream extends OutputStream {
    public static final int OUTPUT = PlatformStream_gggghhh.STANDARD_OUTPUT;
    public static final int ERROR = PlatformStream_gggghhh.STANDARD_ERROR;

    private final int selector;
    private boolean closed;

    public ConsoleOutputStream(int selector) {
        this.selector = selector;
    }

    public void write(int b) throws IOException {
        write(new byte[] {(byte) b}, 0, 1);
    }

    public void write(byte[] bytes, int offset, int length) throws IOException {
        if (offset < 0 || length < 0 || offset > bytes.length - length) {
            throw new IndexOutOfBoundsException();
        }
        if (closed) {
            throw new IOException("Stream closed");
        }
        if (length > 0) {
            PlatformStream_gggghhh.print_llllmmm(selector, bytes, offset, length);
        }
    }

    public synchronized void close() throws IOException {
        if (!closed) {
            closed = true;
            PlatformStream_gggghhh.closeStandardOutput(selector);
        }
    }
}
