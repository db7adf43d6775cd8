package ixo.net;

import java.net.InetAddress;

/**
 * The machine's side of a listening socket: field 1 holds the peer id of
 * the platform socket. The class also carries the socket option native,
 * which serves every kind of socket by its peer id. The class name is the
 * one whose hash the natives' keys carry.
 */
public final class ServerSocketR {
    /** Operations of the server socket native. */
    public static final int CLOSE = -1;
    public static final int CREATE = 1;
    public static final int ACCEPT = 2;

    /** The option numbers of the option native. */
    public static final int RECEIVE_BUFFER = 2;
    public static final int SEND_BUFFER = 3;
    public static final int REUSE_ADDRESS = 4;
    public static final int BROADCAST = 5;
    public static final int NO_DELAY = 7;
    public static final int LINGER = 8;
    public static final int KEEP_ALIVE = 9;

    private static final ServerSocketR OPTIONS = new ServerSocketR();

    /** The peer id (field 1); 0 before the socket is made and after a close. */
    public int nativeObject;
    public int localPort;
    public InetAddress localAddress;

    public ServerSocketR() {
    }

    /** Runs an operation of the server socket native, which reports failures as IOException. */
    public int operate(int operation, int port, int backlog, InetAddress address) throws java.io.IOException {
        return socketOperation_ee(operation, port, backlog, address);
    }

    /** Reads an option of the socket with that peer id; 0 for no socket. */
    public static int getOption(int peer, int option) throws java.io.IOException {
        return OPTIONS.socketOption_ZZZZZZZZZZZaZaZaZaZb(peer, 0, option, 0, false);
    }

    public static void setOption(int peer, int option, int value) throws java.io.IOException {
        OPTIONS.socketOption_ZZZZZZZZZZZaZaZaZaZb(peer, 0, option, value, true);
    }
}
