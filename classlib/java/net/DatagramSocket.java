package java.net;

import ixo.net.DatagramSocketR;
import ixo.net.ServerSocketR;
import java.io.IOException;

/**
 * A UDP socket. A close from another thread wakes a blocked receive, which
 * then throws SocketException "Socket closed". The receive time-out is
 * kept but does not limit a receive.
 */
public class DatagramSocket implements java.io.Closeable {
    private final DatagramSocketR impl = new DatagramSocketR();
    private final Object lock = new Object();
    private boolean closed;
    private int timeout;

    public DatagramSocket() throws SocketException {
        this(0, null);
    }

    public DatagramSocket(int port) throws SocketException {
        this(port, null);
    }

    public DatagramSocket(int port, InetAddress laddr) throws SocketException {
        if (port < 0 || port > 0xFFFF) {
            throw new IllegalArgumentException("Port out of range:" + port);
        }
        try {
            impl.operate(DatagramSocketR.BIND, port, laddr);
        } catch (IOException e) {
            throw new BindException(e.getMessage());
        }
    }

    public DatagramSocket(SocketAddress bindaddr) throws SocketException {
        this(bindaddr == null ? 0 : ((InetSocketAddress) bindaddr).getPort(),
                bindaddr == null ? null : ((InetSocketAddress) bindaddr).getAddress());
    }

    public void send(DatagramPacket p) throws IOException {
        checkNotClosed();
        synchronized (p) {
            if (p.getAddress() == null) {
                throw new IllegalArgumentException("Address not set");
            }
            if (p.getPort() < 0) {
                throw new IllegalArgumentException("port out of range:" + p.getPort());
            }
            try {
                impl.operate(DatagramSocketR.SEND, 0, p);
            } catch (IOException e) {
                throw failure(e);
            }
        }
    }

    public void receive(DatagramPacket p) throws IOException {
        checkNotClosed();
        synchronized (p) {
            p.prepareReceive();
            try {
                impl.operate(DatagramSocketR.RECEIVE, 0, p);
            } catch (IOException e) {
                throw failure(e);
            }
        }
    }

    private IOException failure(IOException e) {
        return new SocketException(isClosed() ? "Socket closed" : e.getMessage());
    }

    public void close() {
        synchronized (lock) {
            if (closed) {
                return;
            }
            closed = true;
        }
        try {
            impl.operate(DatagramSocketR.CLOSE, 0, null);
        } catch (IOException e) {
            // Closing cannot be reported: close declares nothing.
        }
    }

    public boolean isClosed() {
        synchronized (lock) {
            return closed;
        }
    }

    public boolean isBound() {
        return true;
    }

    public InetAddress getLocalAddress() {
        return isClosed() ? null : Socket.withoutName(impl.localAddress);
    }

    public int getLocalPort() {
        return isClosed() ? -1 : impl.localPort;
    }

    public SocketAddress getLocalSocketAddress() {
        return isClosed() ? null : new InetSocketAddress(getLocalAddress(), getLocalPort());
    }

    public void setSoTimeout(int timeout) throws SocketException {
        if (timeout < 0) {
            throw new IllegalArgumentException("timeout < 0");
        }
        checkOpen();
        this.timeout = timeout;
    }

    public int getSoTimeout() throws SocketException {
        checkOpen();
        return timeout;
    }

    public void setBroadcast(boolean on) throws SocketException {
        setOption(ServerSocketR.BROADCAST, on ? 1 : 0);
    }

    public boolean getBroadcast() throws SocketException {
        return getOption(ServerSocketR.BROADCAST) != 0;
    }

    public void setReceiveBufferSize(int size) throws SocketException {
        if (size <= 0) {
            throw new IllegalArgumentException("invalid receive size");
        }
        setOption(ServerSocketR.RECEIVE_BUFFER, size);
    }

    public int getReceiveBufferSize() throws SocketException {
        return getOption(ServerSocketR.RECEIVE_BUFFER);
    }

    public void setSendBufferSize(int size) throws SocketException {
        if (size <= 0) {
            throw new IllegalArgumentException("negative send size");
        }
        setOption(ServerSocketR.SEND_BUFFER, size);
    }

    public int getSendBufferSize() throws SocketException {
        return getOption(ServerSocketR.SEND_BUFFER);
    }

    public void setReuseAddress(boolean on) throws SocketException {
        setOption(ServerSocketR.REUSE_ADDRESS, on ? 1 : 0);
    }

    public boolean getReuseAddress() throws SocketException {
        return getOption(ServerSocketR.REUSE_ADDRESS) != 0;
    }

    /** The JDK's words for a send or receive on a closed socket. */
    private void checkNotClosed() throws SocketException {
        if (isClosed()) {
            throw new SocketException("Socket closed");
        }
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
}
