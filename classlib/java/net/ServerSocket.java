package java.net;

import ixo.net.ServerSocketR;
import ixo.net.SocketR;
import java.io.IOException;

/**
 * A listening TCP socket. A close from another thread wakes a blocked
 * accept, which then throws SocketException "Socket closed". The accept
 * time-out is kept but does not limit an accept.
 */
public class ServerSocket implements java.io.Closeable {
    private final ServerSocketR impl = new ServerSocketR();
    private final Object lock = new Object();
    private boolean bound;
    private boolean closed;
    private int timeout;

    public ServerSocket() throws IOException {
    }

    public ServerSocket(int port) throws IOException {
        this(port, 50, null);
    }

    public ServerSocket(int port, int backlog) throws IOException {
        this(port, backlog, null);
    }

    public ServerSocket(int port, int backlog, InetAddress bindAddr) throws IOException {
        if (port < 0 || port > 0xFFFF) {
            throw new IllegalArgumentException("Port value out of range: " + port);
        }
        listen(bindAddr, port, backlog);
    }

    public void bind(SocketAddress endpoint) throws IOException {
        bind(endpoint, 50);
    }

    public void bind(SocketAddress endpoint, int backlog) throws IOException {
        if (endpoint != null && !(endpoint instanceof InetSocketAddress)) {
            throw new IllegalArgumentException("Unsupported address type");
        }
        InetSocketAddress where = (InetSocketAddress) endpoint;
        listen(where == null ? null : where.getAddress(), where == null ? 0 : where.getPort(), backlog);
    }

    private void listen(InetAddress address, int port, int backlog) throws IOException {
        synchronized (lock) {
            if (closed) {
                throw new SocketException("Socket is closed");
            }
            if (bound) {
                throw new SocketException("Already bound");
            }
            try {
                impl.operate(ServerSocketR.CREATE, port, backlog < 1 ? 50 : backlog, address);
            } catch (IOException e) {
                throw new BindException(e.getMessage());
            }
            bound = true;
        }
    }

    public Socket accept() throws IOException {
        synchronized (lock) {
            if (closed) {
                throw new SocketException("Socket is closed");
            }
            if (!bound) {
                throw new SocketException("Socket is not bound yet");
            }
        }
        int peer;
        try {
            peer = impl.operate(ServerSocketR.ACCEPT, 0, 0, null);
        } catch (IOException e) {
            throw new SocketException(isClosed() ? "Socket closed" : e.getMessage());
        }
        return new Socket(new SocketR(peer));
    }

    public void close() throws IOException {
        synchronized (lock) {
            if (closed) {
                return;
            }
            closed = true;
        }
        impl.operate(ServerSocketR.CLOSE, 0, 0, null);
    }

    public boolean isClosed() {
        synchronized (lock) {
            return closed;
        }
    }

    public boolean isBound() {
        synchronized (lock) {
            return bound;
        }
    }

    public InetAddress getInetAddress() {
        return isBound() ? Socket.withoutName(impl.localAddress) : null;
    }

    public int getLocalPort() {
        return isBound() ? impl.localPort : -1;
    }

    public SocketAddress getLocalSocketAddress() {
        return isBound() ? new InetSocketAddress(getInetAddress(), getLocalPort()) : null;
    }

    public void setSoTimeout(int timeout) throws SocketException {
        if (timeout < 0) {
            throw new IllegalArgumentException("timeout < 0");
        }
        checkOpen();
        this.timeout = timeout;
    }

    public int getSoTimeout() throws IOException {
        checkOpen();
        return timeout;
    }

    public void setReuseAddress(boolean on) throws SocketException {
        setOption(ServerSocketR.REUSE_ADDRESS, on ? 1 : 0);
    }

    public boolean getReuseAddress() throws SocketException {
        return getOption(ServerSocketR.REUSE_ADDRESS) != 0;
    }

    public void setReceiveBufferSize(int size) throws SocketException {
        if (size <= 0) {
            throw new IllegalArgumentException("negative receive size");
        }
        setOption(ServerSocketR.RECEIVE_BUFFER, size);
    }

    public int getReceiveBufferSize() throws SocketException {
        return getOption(ServerSocketR.RECEIVE_BUFFER);
    }

    private void checkOpen() throws SocketException {
        if (isClosed()) {
            throw new SocketException("Socket is closed");
        }
    }

    private int getOption(int option) throws SocketException {
        checkOpen();
        return OptionAccess.get(impl.nativeObject, option);
    }

    private void setOption(int option, int value) throws SocketException {
        checkOpen();
        OptionAccess.set(impl.nativeObject, option, value);
    }

    public String toString() {
        if (!isBound()) {
            return "ServerSocket[unbound]";
        }
        return "ServerSocket[addr=" + getInetAddress() + ",localport=" + getLocalPort() + "]";
    }
}
