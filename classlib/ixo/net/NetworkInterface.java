package ixo.net;

import java.net.InetAddress;

/** A network interface as the machine reports it; the natives fill the fields by name. */
public final class NetworkInterface {
    public String macAddress;
    public String deviceName;
    public String allProperties;
    public InetAddress inet4Address;
    public InetAddress inet6Address;

    private NetworkInterface() {
    }

    /** The machine's interfaces. */
    public static NetworkInterface[] list() {
        return (NetworkInterface[]) networkInterfaces_eeeeeeef(0);
    }
}
