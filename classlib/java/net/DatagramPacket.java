package java.net;

/**
 * A datagram to send or the room to receive one. The natives read and
 * write the fields by name. A receive fills at most the buffer length set
 * last (bufLength) and sets length to what arrived, so one packet serves
 * receive after receive.
 */
public final class DatagramPacket {
    byte[] buffer;
    int offset;
    int length;
    int bufLength;
    InetAddress address;
    int port = -1;

    public DatagramPacket(byte[] buf, int offset, int length) {
        setData(buf, offset, length);
    }

    public DatagramPacket(byte[] buf, int length) {
        this(buf, 0, length);
    }

    public DatagramPacket(byte[] buf, int offset, int length, InetAddress address, int port) {
        setData(buf, offset, length);
        setAddress(address);
        setPort(port);
    }

    public DatagramPacket(byte[] buf, int length, InetAddress address, int port) {
        this(buf, 0, length, address, port);
    }

    public DatagramPacket(byte[] buf, int offset, int length, SocketAddress address) {
        setData(buf, offset, length);
        setSocketAddress(address);
    }

    public DatagramPacket(byte[] buf, int length, SocketAddress address) {
        this(buf, 0, length, address);
    }

    public synchronized InetAddress getAddress() {
        return address;
    }

    public synchronized int getPort() {
        return port;
    }

    public synchronized byte[] getData() {
        return buffer;
    }

    public synchronized int getOffset() {
        return offset;
    }

    public synchronized int getLength() {
        return length;
    }

    public synchronized void setData(byte[] buf, int offset, int length) {
        if (length < 0 || offset < 0 || offset + length < 0 || offset + length > buf.length) {
            throw new IllegalArgumentException("illegal length or offset");
        }
        this.buffer = buf;
        this.offset = offset;
        this.length = length;
        this.bufLength = length;
    }

    public synchronized void setData(byte[] buf) {
        if (buf == null) {
            throw new NullPointerException("null packet buffer");
        }
        setData(buf, 0, buf.length);
    }

    public synchronized void setLength(int length) {
        if (length < 0 || offset + length < 0 || offset + length > buffer.length) {
            throw new IllegalArgumentException("illegal length");
        }
        this.length = length;
        this.bufLength = length;
    }

    public synchronized void setAddress(InetAddress address) {
        this.address = address;
    }

    public synchronized void setPort(int port) {
        if (port < 0 || port > 0xFFFF) {
            throw new IllegalArgumentException("Port out of range:" + port);
        }
        this.port = port;
    }

    public synchronized void setSocketAddress(SocketAddress address) {
        if (!(address instanceof InetSocketAddress)) {
            throw new IllegalArgumentException("unsupported address type");
        }
        InetSocketAddress where = (InetSocketAddress) address;
        if (where.isUnresolved()) {
            throw new IllegalArgumentException("unresolved address");
        }
        setAddress(where.getAddress());
        setPort(where.getPort());
    }

    public synchronized SocketAddress getSocketAddress() {
        return new InetSocketAddress(getAddress(), getPort());
    }

    /** Makes the whole buffer length the room for the next receive. */
    synchronized void prepareReceive() {
        length = bufLength;
    }
}
