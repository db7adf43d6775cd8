package ixo.sys;

/** Redirects event handling; it ends a thread silently when nothing catches it. */
public class EventDirectionException extends RuntimeException {
    public EventDirectionException() {
    }

    public EventDirectionException(String message) {
        super(message);
    }
}
