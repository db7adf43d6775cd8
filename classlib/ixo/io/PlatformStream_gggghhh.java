package ixo.io;

/**
 * The natives of the machine's platform streams: printing to the console,
 * the standard streams and the operations on a stream by its address. The
 * class name is the one whose hash the natives' keys carry.
 */
public final class PlatformStream_gggghhh {
    /** Selectors of the standard streams and codes of the stream operation. */
    static final int STANDARD_INPUT = 0;
    static final int STANDARD_OUTPUT = 0;
    static final int STANDARD_ERROR = 1;
    static final int CLOSE = -1;
    static final int READ = 1;

    private PlatformStream_gggghhh() {
    }
}
