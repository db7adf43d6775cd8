package ixo.io;

import java.io.IOException;

/**
 * A platform stream of the machine: a file, standard input, a pipe. The
 * object keeps the stream's peer id in its first field and drives it
 * through the stream operation native; every operation that may block runs
 * on a worker of the machine while other threads go on. Closing releases
 * the id, after which every operation but close throws "Stream is closed.".
 * The class also carries the console print native. The class name is the
 * one whose hash the natives' keys carry.
 */
public final class PlatformStream_gggghhh {
    /** Selectors of the standard-stream native. */
    private static final int STANDARD_INPUT = 0;
    private static final int STANDARD_OUTPUT_STREAM = 1;
    private static final int STANDARD_ERROR_STREAM = 2;
    /** Selectors of the print native, and codes of the stream operation. */
    static final int STANDARD_OUTPUT = 0;
    static final int STANDARD_ERROR = 1;
    static final int CLOSE = -1;
    static final int SKIP = 0;
    static final int READ = 1;
    static final int FLUSH = 10;
    static final int WRITE = 11;
    static final int POSITION = 20;
    static final int SEEK = 21;
    static final int LENGTH = 22;
    static final int SET_LENGTH = 23;

    /** The peer id of the stream (field 1); 0 for none. */
    private int peer;

    private PlatformStream_gggghhh(int peer) {
        this.peer = peer;
    }

    /**
     * Opens a file: mode 'r' reads; 'w' writes from an empty file, 'a' at
     * its end, 'u' (read and write) from its start, each creating a
     * missing file.
     */
    public static PlatformStream_gggghhh openFile(String path, char mode) throws IOException {
        PlatformStream_gggghhh stream = new PlatformStream_gggghhh(0);
        stream.peer = (int) stream.fileStream_fff(path, mode);
        return stream;
    }

    /**
     * The stream of a peer id that a native handed out (a socket's or a
     * child process's); null for 0.
     */
    public static PlatformStream_gggghhh ofPeer(int peer) {
        return peer == 0 ? null : new PlatformStream_gggghhh(peer);
    }

    /** Standard input; null when the machine has none. */
    public static PlatformStream_gggghhh standardInput() {
        int peer = standardStreamV(STANDARD_INPUT);
        return peer == 0 ? null : new PlatformStream_gggghhh(peer);
    }

    /**
     * Closes standard output or standard error (by print selector) for good
     * where the machine has it as a stream (the console build): the
     * descriptor goes on naming the null device, so that no file opened
     * later takes its number. The windowed build prints to its console and
     * has no such stream.
     */
    public static void closeStandardOutput(int selector) throws IOException {
        int peer = standardStreamV(selector == STANDARD_ERROR ? STANDARD_ERROR_STREAM : STANDARD_OUTPUT_STREAM);
        if (peer != 0) {
            new PlatformStream_gggghhh(peer).close();
        }
    }

    /** The next byte (0 to 255), or -1 at the end. */
    public int read() throws IOException {
        return (int) streamOperation(peer, READ, null, 0, 1);
    }

    /** At least one byte unless at the end (-1); 0 only for length 0. */
    public int read(byte[] bytes, int offset, int length) throws IOException {
        if (length == 0) {
            return 0;
        }
        return (int) streamOperation(peer, READ, bytes, offset, length);
    }

    public void write(int b) throws IOException {
        streamOperation(peer, WRITE, null, 0, b);
    }

    public void write(byte[] bytes, int offset, int length) throws IOException {
        if (length > 0) {
            streamOperation(peer, WRITE, bytes, offset, length);
        }
    }

    public long skip(long n) throws IOException {
        return streamOperation(peer, SKIP, null, 0, n);
    }

    public void flush() throws IOException {
        streamOperation(peer, FLUSH, null, 0, 0);
    }

    public long position() throws IOException {
        return streamOperation(peer, POSITION, null, 0, 0);
    }

    public void seek(long position) throws IOException {
        streamOperation(peer, SEEK, null, 0, position);
    }

    public long length() throws IOException {
        return streamOperation(peer, LENGTH, null, 0, 0);
    }

    public void setLength(long length) throws IOException {
        streamOperation(peer, SET_LENGTH, null, 0, length);
    }

    /** Closes the stream once; later calls do nothing. */
    public void close() throws IOException {
        int closing = peer;
        peer = 0;
        streamOperation(closing, CLOSE, null, 0, 0);
    }
}
