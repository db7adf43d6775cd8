package ixo.io;

import java.io.OutputStream;

/**
 * Standard output or standard error: every write is one call of the
 * machine's print native with the bytes, which the console build writes
 * out unchanged (and the windowed build decodes as UTF-8).
 */
public final class ConsoleOutputStream extends OutputStream {
    public static final int OUTPUT = PlatformStream_gggghhh.STANDARD_OUTPUT;
    public static final int ERROR = PlatformStream_gggghhh.STANDARD_ERROR;

    private final int selector;

    public ConsoleOutputStream(int selector) {
        this.selector = selector;
    }

    public void write(int b) {
        write(new byte[] {(byte) b}, 0, 1);
    }

    public void write(byte[] bytes, int offset, int length) {
        if (offset < 0 || length < 0 || offset > bytes.length - length) {
            throw new IndexOutOfBoundsException();
        }
        if (length > 0) {
            PlatformStream_gggghhh.print_llllmmm(selector, bytes, offset, length);
        }
    }
}
