package java.net;

/** A host name that could not be resolved. */
public class UnknownHostException extends java.io.IOException {
    public UnknownHostException() {
    }

    public UnknownHostException(String message) {
        super(message);
    }
}
