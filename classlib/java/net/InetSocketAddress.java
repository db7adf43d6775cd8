package java.net;

/** An IP address (or an unresolved host name) and a port. */
public class InetSocketAddress extends SocketAddress {
    private final String hostName;
    private final InetAddress address;
    private final int port;

    public InetSocketAddress(int port) {
        this((InetAddress) null, port);
    }

    public InetSocketAddress(InetAddress address, int port) {
        this.port = checkPort(port);
        this.address = address != null ? address : anyLocal();
        this.hostName = null;
    }

    /** Resolves the name now; a name that does not resolve stays unresolved. */
    public InetSocketAddress(String hostname, int port) {
        if (hostname == null) {
            throw new IllegalArgumentException("hostname can't be null");
        }
        this.port = checkPort(port);
        InetAddress resolved = null;
        try {
            resolved = InetAddress.getByName(hostname);
        } catch (UnknownHostException e) {
            // Left unresolved, as the JDK leaves it.
        }
        this.address = resolved;
        this.hostName = resolved == null ? hostname : null;
    }

    private InetSocketAddress(String hostname, int port, boolean unresolved) {
        this.port = checkPort(port);
        this.address = null;
        this.hostName = hostname;
    }

    public static InetSocketAddress createUnresolved(String host, int port) {
        if (host == null) {
            throw new IllegalArgumentException("hostname can't be null");
        }
        return new InetSocketAddress(host, port, true);
    }

    private static int checkPort(int port) {
        if (port < 0 || port > 0xFFFF) {
            throw new IllegalArgumentException("port out of range:" + port);
        }
        return port;
    }

    static InetAddress anyLocal() {
        return new Inet4Address(new byte[4], "0.0.0.0");
    }

    public final int getPort() {
        return port;
    }

    public final InetAddress getAddress() {
        return address;
    }

    public final String getHostName() {
        return address != null ? address.getHostName() : hostName;
    }

    public final String getHostString() {
        if (address == null) {
            return hostName;
        }
        return address.hostName != null ? address.hostName : address.getHostAddress();
    }

    public final boolean isUnresolved() {
        return address == null;
    }

    public boolean equals(Object other) {
        if (!(other instanceof InetSocketAddress)) {
            return false;
        }
        InetSocketAddress that = (InetSocketAddress) other;
        boolean same = address != null ? address.equals(that.address) : that.address == null && hostName.equals(that.hostName);
        return same && port == that.port;
    }

    public int hashCode() {
        return (address != null ? address.hashCode() : hostName.toLowerCase().hashCode()) + port;
    }

    public String toString() {
        String text = address != null ? address.toString() : hostName + "/<unresolved>";
        return text + ":" + port;
    }
}
