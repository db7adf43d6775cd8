package ixo.io;

import java.io.IOException;
import java.io.OutputStream;

/**
 * An output stream over a platform stream that a native handed out: a
 * socket's, or a child process's input pipe. Without a stream (0) every
 * write fails.
 */
public final class PlatformOutputStream extends OutputStream {
    private final PlatformStream_gggghhh stream;
    /**
     * The object whose collection closes the stream's source (a socket, a
     * serial port), kept reachable for as long as this stream is.
     */
    private final Object owner;
    private final Object closeLock = new Object();
    private boolean closed;

    public PlatformOutputStream(int peer) {
        this(peer, null);
    }

    public PlatformOutputStream(int peer, Object owner) {
        stream = PlatformStream_gggghhh.ofPeer(peer);
        this.owner = owner;
    }

    public void write(int b) throws IOException {
        open().write(b);
    }

    public void write(byte[] bytes, int offset, int length) throws IOException {
        checkRange(bytes, offset, length);
        open().write(bytes, offset, length);
    }

    public void flush() throws IOException {
        if (stream != null && !closed) {
            stream.flush();
        }
    }

    public void close() throws IOException {
        synchronized (closeLock) {
            if (closed) {
                return;
            }
            closed = true;
        }
        if (stream != null) {
            stream.close();
        }
    }

    private PlatformStream_gggghhh open() throws IOException {
        if (closed || stream == null) {
            throw new IOException("Stream closed");
        }
        return stream;
    }

    /** The range checks of the JDK's streams. */
    static void checkRange(byte[] bytes, int offset, int length) {
        if (bytes == null) {
            throw new NullPointerException();
        }
        if (offset < 0 || length < 0 || length > bytes.length - offset) {
            throw new IndexOutOfBoundsException();
        }
    }
}
