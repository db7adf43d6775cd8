package ixo.net;

import java.net.InetAddress;

/**
 * The machine's side of a datagram socket: field 1 holds the peer id of
 * the platform socket. The class name is the one whose hash the native's
 * key carries.
 */
public final class DatagramSocketR {
    /** Operations of the datagram native. */
    public static final int CLOSE = -1;
    public static final int BIND = 1;
    public static final int RECEIVE = 2;
    public static final int SEND = 3;

    /** The peer id (field 1); 0 before the bind and after a close. */
    public int nativeObject;
    public int localPort;
    public InetAddress localAddress;

    public DatagramSocketR() {
    }

    /** Runs an operation of the datagram native, which reports failures as IOException. */
    public int operate(int operation, int port, Object argument) throws java.io.IOException {
        return datagram_m(operation, port, argument);
    }
}
