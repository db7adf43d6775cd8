package java.net;

/** An address or port that could not be bound. */
public class BindException extends SocketException {
    public BindException() {
    }

    public BindException(String message) {
        super(message);
    }
}
