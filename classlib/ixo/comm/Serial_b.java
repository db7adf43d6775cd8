package ixo.comm;

/**
 * The serial port the natives work on: field 1 holds the peer id of the
 * open port. The class name is the one whose hash the natives' keys carry;
 * programs use {@link SerialPort}.
 */
public final class Serial_b {
    /** The peer id (field 1). */
    private int peer;

    Serial_b(int peer) {
        this.peer = peer;
    }
}
