package java.net;

/** The address of a socket's end. */
public abstract class SocketAddress implements java.io.Serializable {
    public SocketAddress() {
    }
}
