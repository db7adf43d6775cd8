package ixo.fx;

import java.io.InputStream;

/**
 * The bytes of an image handed to the machine's decoders, which read them
 * through read(byte[], int, int). Field 1 stays 0: a value there would name
 * a platform stream for the machine to read directly.
 */
final class ImageBytes extends InputStream {
    private final int platformStream = 0;
    private final byte[] data;
    private int position;
    private final int end;

    ImageBytes(byte[] data, int offset, int length) {
        this.data = data;
        this.position = offset;
        this.end = offset + length;
    }

    public int read() {
        return position < end ? data[position++] & 0xFF : -1;
    }

    public int read(byte[] bytes, int offset, int length) {
        if (position >= end) {
            return -1;
        }
        int n = Math.min(length, end - position);
        System.arraycopy(data, position, bytes, offset, n);
        position += n;
        return n;
    }
}
