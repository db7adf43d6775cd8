package java.net;

import ixo.io.PlatformInputStream;
import ixo.io.PlatformOutputStream;
import ixo.net.ServerSocketR;
import ixo.net.SocketR;
import java.io.FilterInputStream;
import java.io.IOException;
import java.io.InputStream;
import java.io.OutputStream;

/**
 * A TCP connection. Both streams read and write the connection's one
 * platform stream; closing either closes the socket, as in the JDK. The
 * read time-out is kept but does not limit a read. Shutting the input down
 * is the input stream's own: its reads see the end of the stream from then
 * on, and what the peer sends is left unread.
 */
public class Socket implements java.io.Closeable {
    private final SocketR impl;
    private final Object lock = new Object();
    private boolean connected;
    private boolean closed;
    private boolean inputShutdown;
    private boolean outputShutdown;
    private InputStream input;
    private OutputStream output;
    private int timeout;

    public Socket() {
        impl = new SocketR();
    }

    /** Over a connection that a server socket accepted. */
    Socket(SocketR accepted) {
        impl = accepted;
        connected = true;
    }

    public Socket(String host, int port) throws UnknownHostException, IOException {
        this(InetAddress.getByName(host), port, null, 0);
    }

    public Socket(InetAddress address, int port) throws IOException {
        this(address, port, null, 0);
    }

    public Socket(String host, int port, InetAddress localAddr, int localPort) throws IOException {
        this(InetAddress.getByName(host), port, localAddr, localPort);
    }

    public Socket(InetAddress address, int port, InetAddress localAddr, int localPort) throws IOException {
        this();
        if (address == null) {
            throw new NullPointerException();
        }
        connect(address, port, localAddr, localPort);
    }

    public void connect(SocketAddress endpoint) throws IOException {
        connect(endpoint, 0);
    }

    public void connect(SocketAddress endpoint, int timeout) throws IOException {
        if (endpoint == null) {
            throw new IllegalArgumentException("connect: The address can't be null");
        }
        if (timeout < 0) {
            throw new IllegalArgumentException("connect: timeout can't be negative");
        }
        if (!(endpoint instanceof InetSocketAddress)) {
            throw new IllegalArgumentException("Unsupported address type");
        }
        InetSocketAddress target = (InetSocketAddress) endpoint;
        if (target.isUnresolved()) {
            throw new UnknownHostException(target.getHostName());
        }
        connect(target.getAddress(), target.getPort(), null, 0);
    }

    private void connect(InetAddress address, int port, InetAddress localAddr, int localPort) throws IOException {
        if (port < 0 || port > 0xFFFF) {
            throw new IllegalArgumentException("port out of range:" + port);
        }
        synchronized (lock) {
            if (closed) {
                throw new SocketException("Socket is closed");
            }
            if (connected) {
                throw new SocketException("already connected");
            }
            impl.remoteAddress = address;
            impl.remotePort = port;
            impl.localAddress = localAddr;
            impl.localPort = localPort;
        }
        try {
            impl.operate(SocketR.CONNECT);
        } catch (IOException e) {
            throw new ConnectException(e.getMessage());
        }
        impl.operate(SocketR.ADDRESSES);
        synchronized (lock) {
            connected = true;
        }
    }

    public InputStream getInputStream() throws IOException {
        synchronized (lock) {
            checkUsable();
            if (inputShutdown) {
                throw new SocketException("Socket input is shutdown");
            }
            if (input == null) {
                input = new Input(new PlatformInputStream(impl.operate(SocketR.INPUT_STREAM), impl));
            }
            return input;
        }
    }

    public OutputStream getOutputStream() throws IOException {
        synchronized (lock) {
            checkUsable();
            if (outputShutdown) {
                throw new SocketException("Socket output is shutdown");
            }
            if (output == null) {
                output = new PlatformOutputStream(impl.operate(SocketR.OUTPUT_STREAM), impl);
            }
            return output;
        }
    }

    /** The peer reads the end of the stream; this side may still read. */
    public void shutdownOutput() throws IOException {
        synchronized (lock) {
            checkUsable();
            if (outputShutdown) {
                throw new SocketException("Socket output is already shutdown");
            }
            outputShutdown = true;
        }
        impl.operate(SocketR.SHUTDOWN_OUTPUT);
    }

    /** Later reads of this socket's input stream, also of one obtained before, see its end. */
    public void shutdownInput() throws IOException {
        synchronized (lock) {
            checkUsable();
            if (inputShutdown) {
                throw new SocketException("Socket input is already shutdown");
            }
            inputShutdown = true;
        }
    }

    /** The socket's input stream: at its end once the input is shut down. */
    private final class Input extends FilterInputStream {
        Input(InputStream source) {
            super(source);
        }

        public int read() throws IOException {
            return isInputShutdown() ? -1 : in.read();
        }

        public int read(byte[] bytes, int offset, int length) throws IOException {
            return isInputShutdown() ? -1 : in.read(bytes, offset, length);
        }

        public long skip(long n) throws IOException {
            return isInputShutdown() ? 0 : in.skip(n);
        }

        public int available() throws IOException {
            return isInputShutdown() ? 0 : in.available();
        }
    }

    private void checkUsable() throws SocketException {
        if (closed) {
            throw new SocketException("Socket is closed");
        }
        if (!connected) {
            throw new SocketException("Socket is not connected");
        }
    }

    public void close() throws IOException {
        InputStream in;
        OutputStream out;
        synchronized (lock) {
            if (closed) {
                return;
            }
            closed = true;
            in = input;
            out = output;
        }
        // The streams' ids go first; the socket's own close then ends the
        // connection.
        if (in != null) {
            in.close();
        }
        if (out != null) {
            out.close();
        }
        impl.operate(SocketR.CLOSE);
    }

    public boolean isClosed() {
        synchronized (lock) {
            return closed;
        }
    }

    public boolean isConnected() {
        synchronized (lock) {
            return connected;
        }
    }

    public boolean isBound() {
        return isConnected();
    }

    public boolean isInputShutdown() {
        return inputShutdown;
    }

    public boolean isOutputShutdown() {
        return outputShutdown;
    }

    public InetAddress getInetAddress() {
        return connected ? withoutName(impl.remoteAddress) : null;
    }

    public int getPort() {
        return connected ? impl.remotePort : 0;
    }

    public InetAddress getLocalAddress() {
        return connected ? withoutName(impl.localAddress) : InetSocketAddress.anyLocal();
    }

    public int getLocalPort() {
        return connected ? impl.localPort : -1;
    }

    public SocketAddress getRemoteSocketAddress() {
        return connected ? new InetSocketAddress(getInetAddress(), getPort()) : null;
    }

    public SocketAddress getLocalSocketAddress() {
        return connected ? new InetSocketAddress(getLocalAddress(), getLocalPort()) : null;
    }

    /** The address alone: the natives name local addresses after the machine. */
    static InetAddress withoutName(InetAddress address) {
        if (address == null) {
            return null;
        }
        try {
            return InetAddress.getByAddress(address.address);
        } catch (UnknownHostException e) {
            return null;
        }
    }

    public void setSoTimeout(int timeout) throws SocketException {
        if (timeout < 0) {
            throw new IllegalArgumentException("timeout can't be negative");
        }
        checkOpen();
        this.timeout = timeout;
    }

    public int getSoTimeout() throws SocketException {
        checkOpen();
        return timeout;
    }

    public void setTcpNoDelay(boolean on) throws SocketException {
        setOption(ServerSocketR.NO_DELAY, on ? 1 : 0);
    }

    public boolean getTcpNoDelay() throws SocketException {
        return getOption(ServerSocketR.NO_DELAY) != 0;
    }

    public void setKeepAlive(boolean on) throws SocketException {
        setOption(ServerSocketR.KEEP_ALIVE, on ? 1 : 0);
    }

    public boolean getKeepAlive() throws SocketException {
        return getOption(ServerSocketR.KEEP_ALIVE) != 0;
    }

    /** Lingering for up to 65535 seconds, the most the option holds. */
    public void setSoLinger(boolean on, int linger) throws SocketException {
        if (on && linger < 0) {
            throw new IllegalArgumentException("invalid value for SO_LINGER");
        }
        setOption(ServerSocketR.LINGER, on ? Math.min(linger, 0xFFFF) : -1);
    }

    public int getSoLinger() throws SocketException {
        return getOption(ServerSocketR.LINGER);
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

    private void checkOpen() throws SocketException {
        if (isClosed()) {
            throw new SocketException("Socket is closed");
        }
    }

    private int getOption(int option) throws SocketException {
        checkOpen();
        return OptionAccess.get(impl.peer, option);
    }

    private void setOption(int option, int value) throws SocketException {
        checkOpen();
        OptionAccess.set(impl.peer, option, value);
    }

    public String toString() {
        if (!isConnected()) {
            return "Socket[unconnected]";
        }
        return "Socket[addr=" + getInetAddress() + ",port=" + getPort() + ",localport=" + getLocalPort() + "]";
    }
}
