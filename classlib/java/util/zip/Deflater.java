package java.util.zip;

import ixo.util.zip.Codec;
import ixo.util.zip.DeflaterR;

/**
 * Compresses bytes into deflate data, in the zlib wrapper or raw (nowrap).
 * The input is copied when it is given. A new level or strategy takes
 * effect at the next deflate call.
 */
public class Deflater {
    public static final int DEFLATED = 8;
    public static final int NO_COMPRESSION = 0;
    public static final int BEST_SPEED = 1;
    public static final int BEST_COMPRESSION = 9;
    public static final int DEFAULT_COMPRESSION = -1;
    public static final int FILTERED = 1;
    public static final int HUFFMAN_ONLY = 2;
    public static final int DEFAULT_STRATEGY = 0;
    public static final int NO_FLUSH = 0;

    private final DeflaterR codec;
    private int level;
    private int strategy = DEFAULT_STRATEGY;
    private boolean newParameters;
    private boolean finishedAtEnd;

    public Deflater(int level, boolean nowrap) {
        checkLevel(level);
        this.level = level;
        codec = new DeflaterR(level, nowrap);
    }

    public Deflater(int level) {
        this(level, false);
    }

    public Deflater() {
        this(DEFAULT_COMPRESSION, false);
    }

    public void setInput(byte[] input, int offset, int length) {
        codec.setInput(input, offset, length);
    }

    public void setInput(byte[] input) {
        setInput(input, 0, input.length);
    }

    public void setDictionary(byte[] dictionary, int offset, int length) {
        Inflater.checkRange(dictionary, offset, length);
        ensureOpen();
        codec.setDictionary(dictionary, offset, length);
    }

    public void setDictionary(byte[] dictionary) {
        setDictionary(dictionary, 0, dictionary.length);
    }

    public void setStrategy(int strategy) {
        if (strategy != DEFAULT_STRATEGY && strategy != FILTERED && strategy != HUFFMAN_ONLY) {
            throw new IllegalArgumentException();
        }
        if (this.strategy != strategy) {
            this.strategy = strategy;
            newParameters = true;
        }
    }

    public void setLevel(int level) {
        checkLevel(level);
        if (this.level != level) {
            this.level = level;
            newParameters = true;
        }
    }

    public boolean needsInput() {
        return codec.remaining() <= 0;
    }

    /** The following deflate calls end the stream once the input is used up. */
    public void finish() {
        codec.finish();
    }

    /** After end, whether the stream had ended by then. */
    public boolean finished() {
        return codec.isOpen() ? codec.state() == Codec.FINISHED : finishedAtEnd;
    }

    public int deflate(byte[] output, int offset, int length) {
        if (newParameters && codec.isOpen()) {
            codec.parameters(level, strategy);
            newParameters = false;
        }
        int n = codec.step(output, offset, length);
        if (n < 0) {
            throw closed();
        }
        // zlib refuses to go on; without this a caller waiting for
        // finished() or needsInput() would loop for ever.
        if (codec.state() == Codec.FAILED) {
            throw new IllegalStateException("Deflater failed");
        }
        return n;
    }

    public int deflate(byte[] output) {
        return deflate(output, 0, output.length);
    }

    public int getAdler() {
        ensureOpen();
        return codec.adler();
    }

    public int getTotalIn() {
        return (int) getBytesRead();
    }

    public long getBytesRead() {
        ensureOpen();
        return codec.totalIn();
    }

    public int getTotalOut() {
        return (int) getBytesWritten();
    }

    public long getBytesWritten() {
        ensureOpen();
        return codec.totalOut();
    }

    /** Starts a new stream with the current level and strategy. */
    public void reset() {
        ensureOpen();
        codec.restart();
    }

    /** Frees the codec; the deflater cannot be used again. */
    public void end() {
        if (codec.isOpen()) {
            finishedAtEnd = finished();
            codec.dispose();
        }
    }

    private void ensureOpen() {
        if (!codec.isOpen()) {
            throw closed();
        }
    }

    private static NullPointerException closed() {
        return new NullPointerException("Deflater has been closed");
    }

    private static void checkLevel(int level) {
        if ((level < 0 || level > 9) && level != DEFAULT_COMPRESSION) {
            throw new IllegalArgumentException("invalid compression level");
        }
    }
}
