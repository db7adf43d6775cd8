package ixo.net.rapi;

/** A failed request over the mobile-device link. */
public class RapiException extends Exception {
    public RapiException() {
    }

    public RapiException(String message) {
        super(message);
    }
}
