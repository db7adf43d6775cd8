package ixo.media;

import java.io.IOException;

/** Sound input: recording starts with start(); reads take whole frames recorded so far. */
public final class SoundRecorder {
    private static final int INPUT = 0x80000000;

    private final int device;

    /** Opens the input device; the format receives the buffer sizes chosen. */
    public SoundRecorder(SoundFormat format) throws IOException {
        device = SoundInput_Q.soundOpenInput_p(format);
    }

    private int transfer(byte[] bytes, int offset, int count, int operation) throws IOException {
        return SoundOutput_Q.soun_N(device, bytes, offset, count, operation | INPUT);
    }

    public void start() throws IOException {
        transfer(null, 0, 0, 10);
    }

    public void stop() throws IOException {
        transfer(null, 0, 0, 3);
    }

    public void finish() throws IOException {
        transfer(null, 0, 0, 1);
    }

    /** Copies up to count bytes of whole frames into the array at the offset; the count copied. */
    public int read(byte[] bytes, int offset, int count) throws IOException {
        return transfer(bytes, offset, count, 2);
    }

    public int availableFrames() throws IOException {
        return transfer(null, 0, 0, 8);
    }

    public int frameSize() throws IOException {
        return transfer(null, 0, 0, 13);
    }

    /** Runs the raw operation, for what the methods above do not cover. */
    public int operation(byte[] bytes, int offset, int count, int operation) throws IOException {
        return transfer(bytes, offset, count, operation | INPUT);
    }
}
