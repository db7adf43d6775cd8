package ixo.util.zip;

/**
 * A zlib stream as the inflaters and deflaters hold it. The machine keeps
 * the codec as the peer in the first field and copies its progress into the
 * fields after it at every native step, so reading them needs no native
 * call. The fields keep this order: the natives know them by position.
 * A codec that is never disposed goes with its object: the collector's
 * free hook releases the peer.
 */
public abstract class Codec {
    /** The stream has ended. */
    public static final int FINISHED = 0;
    /** The last step left work: call again. */
    public static final int MORE_WORK = 1;
    /** The input is used up. */
    public static final int NEEDS_INPUT = 2;
    /** An inflater wants a preset dictionary. */
    public static final int NEEDS_DICTIONARY = 3;
    /** Bad data, or the codec is closed or was never made. */
    public static final int FAILED = -1;

    private int peer;
    private int state = FAILED;
    private int remaining;
    private long totalIn;
    private long totalOut;
    private int adler;

    /** Whether the codec exists (made and not disposed). */
    public final boolean isOpen() {
        return peer != 0;
    }

    /** One of the states above, as the last native left it. */
    public final int state() {
        return state;
    }

    /** Input bytes given and not yet consumed. */
    public final int remaining() {
        return remaining;
    }

    public final long totalIn() {
        return totalIn;
    }

    public final long totalOut() {
        return totalOut;
    }

    /** zlib's Adler-32 of the stream (of the dictionary while one is wanted). */
    public final int adler() {
        return adler;
    }

    /** Starts a new stream of the same kind; makes the codec again after dispose. */
    public abstract void restart();

    /** One step into the range; the bytes produced, -1 when the codec is closed. */
    public abstract int step(byte[] bytes, int offset, int length);

    /** Destroys the codec; it answers FAILED until restarted. */
    public abstract void dispose();
}
