package java.util.zip;

import ixo.util.zip.Codec;
import ixo.util.zip.InflaterR;

/**
 * Inflates deflate data, in the zlib wrapper or raw (nowrap). The input is
 * copied when it is given, so the caller's array may change afterwards.
 */
public class Inflater {
    private final InflaterR codec;
    private boolean finishedAtEnd;

    public Inflater(boolean nowrap) {
        codec = new InflaterR(nowrap);
    }

    public Inflater() {
        this(false);
    }

    public void setInput(byte[] input, int offset, int length) {
        codec.setInput(input, offset, length);
    }

    public void setInput(byte[] input) {
        setInput(input, 0, input.length);
    }

    public void setDictionary(byte[] dictionary, int offset, int length) {
        checkRange(dictionary, offset, length);
        ensureOpen();
        codec.setDictionary(dictionary, offset, length);
    }

    public void setDictionary(byte[] dictionary) {
        setDictionary(dictionary, 0, dictionary.length);
    }

    public int getRemaining() {
        return codec.remaining();
    }

    public boolean needsInput() {
        return codec.remaining() <= 0;
    }

    public boolean needsDictionary() {
        return codec.state() == Codec.NEEDS_DICTIONARY;
    }

    /** After end, whether the stream had ended by then. */
    public boolean finished() {
        return codec.isOpen() ? codec.state() == Codec.FINISHED : finishedAtEnd;
    }

    /**
     * Inflates into the range; 0 when more input or a dictionary is needed
     * or the stream has ended.
     */
    public int inflate(byte[] output, int offset, int length) throws DataFormatException {
        int n = codec.step(output, offset, length);
        if (n < 0) {
            throw closed();
        }
        if (codec.state() == Codec.FAILED) {
            throw new DataFormatException("Corrupted data.");
        }
        return n;
    }

    public int inflate(byte[] output) throws DataFormatException {
        return inflate(output, 0, output.length);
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

    public void reset() {
        ensureOpen();
        codec.restart();
    }

    /** Frees the codec; the inflater cannot be used again. */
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
        return new NullPointerException("Inflater has been closed");
    }

    static void checkRange(byte[] bytes, int offset, int length) {
        if (offset < 0 || length < 0 || offset > bytes.length - length) {
            throw new ArrayIndexOutOfBoundsException();
        }
    }
}
