package java.net;

/** An IPv4 address. */
public final class Inet4Address extends InetAddress {
    Inet4Address(byte[] address, String hostName) {
        super(address, hostName);
    }
}
