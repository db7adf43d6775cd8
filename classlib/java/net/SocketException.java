package java.net;

/** Socket-level failure. */
public class SocketException extends java.io.IOException {
    public SocketException() {
    }

    public SocketException(String message) {
        super(message);
    }
}
