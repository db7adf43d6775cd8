package ixo.sys;

/** A thread operation on a thread that cannot take it, such as sleeping on the machine's own thread. */
public class InvalidThreadException extends RuntimeException {
    public InvalidThreadException() {
    }

    public InvalidThreadException(String message) {
        super(message);
    }
}
