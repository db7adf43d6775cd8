package ixo.media;

/**
 * The class that carries the output open native and the transfer native
 * of both directions; programs use {@link SoundPlayer} and
 * {@link SoundRecorder}. The class name is the one whose hash the natives'
 * keys carry.
 */
public final class SoundOutput_Q {
    private SoundOutput_Q() {
    }
}
