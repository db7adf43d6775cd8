package ixo.media;

import java.io.IOException;

/**
 * Sound output: bytes written go into the player's buffer and are played
 * at the format's rate. A write takes all of its bytes or none.
 */
public final class SoundPlayer {
    private final int device;

    /** Opens the output device; the format receives the buffer sizes chosen. */
    public SoundPlayer(SoundFormat format) throws IOException {
        device = SoundOutput_Q.soundOpenOutput_p(format);
    }

    private int transfer(byte[] bytes, int offset, int count, int operation) throws IOException {
        return SoundOutput_Q.soun_N(device, bytes, offset, count, operation);
    }

    /** True when the bytes were taken, false when there was no room (see waitForSpace). */
    public boolean write(byte[] bytes, int offset, int count, boolean last) throws IOException {
        return transfer(bytes, offset, count, last ? 15 : 2) == 1;
    }

    /** Waits until more than the frames are free; false when the output is finishing. */
    public boolean waitForSpace(int frames) throws IOException {
        return transfer(null, 0, frames, 9) == 1;
    }

    /** Plays what is buffered, then closes the device. */
    public void finish() throws IOException {
        transfer(null, 0, 0, 1);
    }

    public void pause() throws IOException {
        transfer(null, 0, 0, 3);
    }

    public void resume() throws IOException {
        transfer(null, 0, 0, 10);
    }

    public void reset() throws IOException {
        transfer(null, 0, 0, 4);
    }

    /** Whether everything written has been played. */
    public boolean done() throws IOException {
        return transfer(null, 0, 0, 16) == 1;
    }

    public int freeFrames() throws IOException {
        return transfer(null, 0, 0, 8);
    }

    /** In milliseconds. */
    public int position() throws IOException {
        return transfer(null, 0, 0, 12);
    }

    public int frameSize() throws IOException {
        return transfer(null, 0, 0, 13);
    }

    /** Sets the volume of both channels (0 to 65535; a negative one sets nothing); the volume word. */
    public int volume(int left, int right) throws IOException {
        return transfer(null, left, right, 5);
    }

    /** Runs the raw operation, for what the methods above do not cover. */
    public int operation(byte[] bytes, int offset, int count, int operation) throws IOException {
        return transfer(bytes, offset, count, operation);
    }
}
