package ixo.net;

import java.net.InetAddress;

/**
 * The machine's side of a stream socket: field 1 holds the peer id of the
 * platform socket, the other fields the addresses the natives read and
 * write by name. The class name is the one whose hash the native's key
 * carries.
 */
public final class SocketR {
    /** Operations of the socket native. */
    public static final int CLOSE = -1;
    public static final int CONNECT = 1;
    public static final int INPUT_STREAM = 2;
    public static final int OUTPUT_STREAM = 3;
    public static final int ADDRESSES = 4;
    public static final int SHUTDOWN_OUTPUT = 5;

    /** The peer id (field 1); 0 before a connect and after a close. */
    public int peer;
    public InetAddress remoteAddress;
    public int remotePort;
    public InetAddress localAddress;
    public int localPort;

    public SocketR() {
    }

    /** Over an accepted connection's peer id: its addresses are read at once. */
    public SocketR(int peer) throws java.io.IOException {
        this.peer = peer;
        operate(ADDRESSES);
    }

    /** Runs an operation of the socket native, which reports failures as IOException. */
    public int operate(int operation) throws java.io.IOException {
        return connect_iii(operation);
    }
}
