package java.util.zip;

/** Deflate data that cannot be inflated. */
public class DataFormatException extends Exception {
    public DataFormatException() {
    }

    public DataFormatException(String message) {
        super(message);
    }
}
