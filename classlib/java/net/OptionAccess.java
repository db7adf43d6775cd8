package java.net;

import ixo.net.ServerSocketR;
import java.io.IOException;

/*
 * Reads and sets the options of a socket's peer for Socket, ServerSocket
 * and DatagramSocket: a failure of the peer reaches the caller as a
 * SocketException with the peer's message. The callers check first that
 * their socket is open.
 */
final class OptionAccess {
    private OptionAccess() {
    }

    static int get(int peer, int option) throws SocketException {
        try {
            return ServerSocketR.getOption(peer, option);
        } catch (IOException e) {
            throw new SocketException(e.getMessage());
        }
    }

    static void set(int peer, int option, int value) throws SocketException {
        try {
            ServerSocketR.setOption(peer, option, value);
        } catch (IOException e) {
            throw new SocketException(e.getMessage());
        }
    }
}
