package ixo.media;

/** The class that carries the input open native; programs use {@link SoundRecorder}. */
public final class SoundInput_Q {
    private SoundInput_Q() {
    }
}
