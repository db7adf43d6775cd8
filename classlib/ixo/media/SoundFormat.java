package ixo.media;

/**
 * A PCM sound format and the buffer sizes asked for; the natives read the
 * fields by name and write the sizes chosen back when a device opens (0
 * asks for the default: a period of a tenth of a second, a buffer of four
 * periods).
 */
public final class SoundFormat {
    public static final int PCM = 1;

    int format;
    int numChannels;
    int samplesPerSecond;
    int averageBytesPerSecond;
    int bitsPerSample;
    int blockAlignment;
    int bufferSizeInFrames;
    int periodSizeInFrames;
    boolean signed;
    boolean bigEndian;

    /** PCM with the sample rate, bits per sample and channels; little-endian, signed above 8 bits. */
    public SoundFormat(int samplesPerSecond, int bitsPerSample, int channels) {
        format = PCM;
        numChannels = channels;
        this.samplesPerSecond = samplesPerSecond;
        this.bitsPerSample = bitsPerSample;
        blockAlignment = (bitsPerSample + 7) / 8 * channels;
        averageBytesPerSecond = samplesPerSecond * blockAlignment;
        signed = bitsPerSample > 8;
    }

    public void setBufferSizes(int bufferFrames, int periodFrames) {
        bufferSizeInFrames = bufferFrames;
        periodSizeInFrames = periodFrames;
    }

    public int bufferSizeInFrames() {
        return bufferSizeInFrames;
    }

    public int periodSizeInFrames() {
        return periodSizeInFrames;
    }
}
