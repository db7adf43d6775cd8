package java.net;

/** An IPv6 address: kept and compared, never looked up or connected to. */
public final class Inet6Address extends InetAddress {
    Inet6Address(byte[] address, String hostName) {
        super(address, hostName);
    }
}
