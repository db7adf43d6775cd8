package ixo.io;

import java.io.IOException;
import java.io.InputStream;

/**
 * An input stream over a platform stream that a native handed out: a
 * socket's, or a child process's output or error pipe. Without a stream
 * (0) it is empty.
 */
public final class PlatformInputStream extends InputStream {
    private final PlatformStream_gggghhh stream;
    /**
     * The object whose collection closes the stream's source (a socket, a
     * serial port), kept reachable for as long as this stream is.
     */
    private final Object owner;
    private final Object closeLock = new Object();
    private boolean closed;

    public PlatformInputStream(int peer) {
        this(peer, null);
    }

    public PlatformInputStream(int peer, Object owner) {
        stream = PlatformStream_gggghhh.ofPeer(peer);
        this.owner = owner;
    }

    public int read() throws IOException {
        checkOpen();
        return stream == null ? -1 : stream.read();
    }

    public int read(byte[] bytes, int offset, int length) throws IOException {
        PlatformOutputStream.checkRange(bytes, offset, length);
        checkOpen();
        if (length == 0) {
            return 0;
        }
        return stream == null ? -1 : stream.read(bytes, offset, length);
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

    private void checkOpen() throws IOException {
        if (closed) {
            throw new IOException("Stream closed");
        }
    }
}
