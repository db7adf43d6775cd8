package ixo.fx;

import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.io.InputStream;

/**
 * Decodes PNG, BMP and JPEG files. Opening reads the file and its headers
 * (PNG's chunks are checked here: signature, CRCs, the header chunk); the
 * pixels are decoded by the machine into any image data object: an Image,
 * a Picture, a PixelBuffer or an object with setScanLinePixels. A window
 * set before decoding delivers only that part of the image, its top left
 * at 0, 0 of the destination.
 */
public final class ImageDecoder {
    public static final int JPEG = 1;
    public static final int BMP = 2;
    public static final int PNG = 3;

    private final int format;
    private final byte[] pixelData;
    private final ImageSource5 source = new ImageSource5();

    private ImageDecoder(byte[] file) throws IOException {
        if (PngChunks.hasSignature(file)) {
            format = PNG;
            pixelData = PngChunks.read(file, source);
        } else if (BmpHeader.hasSignature(file)) {
            format = BMP;
            BmpHeader.read(file, source);
            pixelData = file;
        } else if (file.length >= 2 && (file[0] & 0xFF) == 0xFF && (file[1] & 0xFF) == 0xD8) {
            format = JPEG;
            pixelData = file;
            source.colorType = 2;
            source.bitDepth = 8;
            if (!ImageSource5.decodeImageAsync_aaaaaaaaaaaaaaabbbbbbbbbbbbbbbbbbbbbbbbbb(source, null, stream(), true,
                    JPEG)) {
                throw new IOException("JPEG image cannot be decoded");
            }
        } else {
            throw new IOException("Unknown image format");
        }
    }

    /** Reads the whole stream and its image headers. */
    public static ImageDecoder open(InputStream in) throws IOException {
        ByteArrayOutputStream bytes = new ByteArrayOutputStream();
        byte[] buffer = new byte[8192];
        int n;
        while ((n = in.read(buffer, 0, buffer.length)) > 0) {
            bytes.write(buffer, 0, n);
        }
        return new ImageDecoder(bytes.toByteArray());
    }

    public static ImageDecoder open(byte[] file) throws IOException {
        return new ImageDecoder(file);
    }

    public int format() {
        return format;
    }

    public int width() {
        return source.width;
    }

    public int height() {
        return source.height;
    }

    /** The header values the decoders use. */
    public ImageSource5 source() {
        return source;
    }

    /** Decodes only this rectangle of the image. */
    public void setWindow(int x, int y, int width, int height) {
        source.window = new Rect(x, y, width, height);
    }

    /**
     * Scales the decoded image (or window) to this size, averaging; a
     * Picture made from the decoder then has this size.
     */
    public void setSize(int width, int height) {
        source.destination = new Size(width, height);
    }

    /** Decodes on a worker thread while this thread waits; false when the data is bad. */
    public boolean decodeInto(Object destination) {
        return ImageSource5.decodeImageAsync_aaaaaaaaaaaaaaabbbbbbbbbbbbbbbbbbbbbbbbbb(source, scaled(destination),
                stream(), false, format);
    }

    /** Decodes on the calling thread; false when the data is bad. */
    public boolean decodeIntoNow(Object destination) {
        DecodeRequest request = new DecodeRequest(format, stream(), scaled(destination));
        return ImageSource5.decodeImage_vvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvwwwwwwwwwwwwwwwwwww(source, request);
    }

    /**
     * The destination itself, or with a size set that differs from the
     * decoded rectangle's, a scaler that hands it the scaled rows when
     * they are complete.
     */
    private Object scaled(Object destination) {
        Size size = source.destination;
        int width = source.window != null ? source.window.width : source.width;
        int height = source.window != null ? source.window.height : source.height;
        if (size == null || (size.width == width && size.height == height)) {
            return destination;
        }
        boolean opaque = source.colorType != 4 && source.colorType != 6 && source.transparency == null
                && source.bitDepth != 32;
        return new imageScaler(destination, width, height, size.width, size.height, true, opaque);
    }

    private InputStream stream() {
        return new ImageBytes(pixelData, 0, pixelData.length);
    }
}
