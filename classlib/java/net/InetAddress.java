package java.net;

/**
 * An IP address with an optional host name. The machine's natives read and
 * make these objects by position: the address bytes are field 1, the host
 * name field 2. Only IPv4 addresses are looked up; an IPv6 address is kept
 * as its 16 bytes.
 */
public class InetAddress implements java.io.Serializable {
    /** Operations of the address native. */
    static final int LOCAL_HOST_NAME = 1;
    static final int ANY_LOCAL_ADDRESS = 2;
    static final int REVERSE_LOOKUP = 3;
    static final int NAME_LOOKUP = 4;

    byte[] address;
    String hostName;

    /** Runs an operation of the address native, which reports failures as UnknownHostException. */
    private static Object lookup(int operation, Object argument) throws UnknownHostException {
        return operation_aaaZg(operation, argument);
    }

    InetAddress(byte[] address, String hostName) {
        this.address = address;
        this.hostName = hostName;
    }

    /** A new address of the bytes: IPv4 for 4, IPv6 for 16. */
    static InetAddress of(byte[] bytes, String host) throws UnknownHostException {
        if (bytes == null || (bytes.length != 4 && bytes.length != 16)) {
            throw new UnknownHostException("addr is of illegal length");
        }
        byte[] copy = (byte[]) bytes.clone();
        return bytes.length == 4 ? (InetAddress) new Inet4Address(copy, host) : new Inet6Address(copy, host);
    }

    public static InetAddress getByAddress(byte[] address) throws UnknownHostException {
        return of(address, null);
    }

    public static InetAddress getByAddress(String host, byte[] address) throws UnknownHostException {
        return of(address, host);
    }

    public static InetAddress getByName(String host) throws UnknownHostException {
        return getAllByName(host)[0];
    }

    /**
     * A dotted IPv4 literal is taken as it is (without a name); any other
     * name is looked up and each address it resolves to carries the name
     * given. No name at all gives the loopback address.
     */
    public static InetAddress[] getAllByName(String host) throws UnknownHostException {
        if (host == null || host.length() == 0) {
            return new InetAddress[] {getLoopbackAddress()};
        }
        byte[] literal = parseIpv4(host);
        if (literal != null) {
            return new InetAddress[] {new Inet4Address(literal, null)};
        }
        InetAddress[] found = (InetAddress[]) lookup(NAME_LOOKUP, host);
        InetAddress[] named = new InetAddress[found.length];
        for (int i = 0; i < found.length; i++) {
            named[i] = of(found[i].address, host);
        }
        return named;
    }

    public static InetAddress getLocalHost() throws UnknownHostException {
        String name = (String) lookup(LOCAL_HOST_NAME, null);
        return getByName(name);
    }

    public static InetAddress getLoopbackAddress() {
        return new Inet4Address(new byte[] {127, 0, 0, 1}, "localhost");
    }

    /** The four bytes of a literal "a.b.c.d" with each part 0 to 255; else null. */
    static byte[] parseIpv4(String text) {
        byte[] bytes = new byte[4];
        int part = 0;
        int value = -1;
        for (int i = 0; i <= text.length(); i++) {
            char c = i < text.length() ? text.charAt(i) : '.';
            if (c == '.') {
                if (value < 0 || part == 4) {
                    return null;
                }
                bytes[part++] = (byte) value;
                value = -1;
            } else if (c >= '0' && c <= '9') {
                value = (value < 0 ? 0 : value * 10) + (c - '0');
                if (value > 255) {
                    return null;
                }
            } else {
                return null;
            }
        }
        return part == 4 ? bytes : null;
    }

    public byte[] getAddress() {
        return (byte[]) address.clone();
    }

    public String getHostAddress() {
        StringBuilder text = new StringBuilder();
        if (address.length == 4) {
            for (int i = 0; i < 4; i++) {
                if (i > 0) {
                    text.append('.');
                }
                text.append(address[i] & 0xff);
            }
            return text.toString();
        }
        for (int i = 0; i < 16; i += 2) {
            if (i > 0) {
                text.append(':');
            }
            text.append(Integer.toHexString(((address[i] & 0xff) << 8) | (address[i + 1] & 0xff)));
        }
        return text.toString();
    }

    /** The name given or found; else the reverse lookup's, else the address text. */
    public String getHostName() {
        if (hostName == null) {
            hostName = getCanonicalHostName();
        }
        return hostName;
    }

    public String getCanonicalHostName() {
        try {
            return (String) lookup(REVERSE_LOOKUP, address);
        } catch (UnknownHostException e) {
            return getHostAddress();
        }
    }

    public boolean isLoopbackAddress() {
        return address.length == 4 && address[0] == 127;
    }

    public boolean isAnyLocalAddress() {
        for (int i = 0; i < address.length; i++) {
            if (address[i] != 0) {
                return false;
            }
        }
        return true;
    }

    public boolean equals(Object other) {
        if (!(other instanceof InetAddress)) {
            return false;
        }
        byte[] theirs = ((InetAddress) other).address;
        if (theirs.length != address.length) {
            return false;
        }
        for (int i = 0; i < address.length; i++) {
            if (theirs[i] != address[i]) {
                return false;
            }
        }
        return true;
    }

    public int hashCode() {
        int hash = 0;
        for (int i = 0; i < address.length; i++) {
            hash = address.length == 4 ? (hash << 8) | (address[i] & 0xff) : hash * 31 + address[i];
        }
        return hash;
    }

    public String toString() {
        return (hostName != null ? hostName : "") + "/" + getHostAddress();
    }
}
