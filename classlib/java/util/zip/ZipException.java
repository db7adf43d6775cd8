package java.util.zip;

import java.io.IOException;

/** A failure in zip or gzip data read from a stream. */
public class ZipException extends IOException {
    public ZipException() {
    }

    public ZipException(String message) {
        super(message);
    }
}
