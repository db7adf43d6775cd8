import java.net.*;

// Address forms: literals, names, the loopback address, bytes, equality,
// and a name that does not resolve. Host-dependent names are not printed.
public class NetAddresses {
    public static void main(String[] args) throws Exception {
        InetAddress literal = InetAddress.getByName("192.0.2.17");
        System.out.println(literal + " " + literal.getHostAddress() + " " + literal.getClass().getName());
        byte[] bytes = literal.getAddress();
        System.out.println(bytes.length + " bytes, last " + (bytes[3] & 0xff));
        bytes[3] = 1;
        System.out.println("copy is private: " + literal.getHostAddress());

        InetAddress local = InetAddress.getByName("localhost");
        System.out.println(local + " loopback " + local.isLoopbackAddress());
        InetAddress loop = InetAddress.getLoopbackAddress();
        System.out.println(loop + " equals localhost: " + loop.equals(local) + " hash " + loop.hashCode());

        InetAddress made = InetAddress.getByAddress(new byte[] {10, 0, 0, (byte) 200});
        System.out.println(made + " " + made.getHostAddress());
        InetAddress named = InetAddress.getByAddress("example.invalid", new byte[] {10, 0, 0, (byte) 200});
        System.out.println(named + " equals unnamed: " + named.equals(made) + " " + named.getHostName());
        try {
            InetAddress.getByAddress(new byte[3]);
        } catch (UnknownHostException e) {
            System.out.println("three bytes: " + e.getMessage());
        }
        InetAddress six = InetAddress.getByAddress(new byte[16]);
        System.out.println(six.getClass().getName() + " any " + six.isAnyLocalAddress());
        try {
            InetAddress.getByName("no-such-host.invalid");
        } catch (UnknownHostException e) {
            // The JDK adds the resolver's reason, which differs by host.
            System.out.println("unknown, named: " + e.getMessage().startsWith("no-such-host.invalid"));
        }

        InetSocketAddress socketAddress = new InetSocketAddress(loop, 8080);
        System.out.println(socketAddress + " port " + socketAddress.getPort() + " " + socketAddress.getHostString());
        InetSocketAddress unresolved = InetSocketAddress.createUnresolved("somewhere.invalid", 7);
        System.out.println(unresolved + " unresolved " + unresolved.isUnresolved());
        InetAddress host = InetAddress.getLocalHost();
        System.out.println("local host has a name: " + (host.getHostName().length() > 0));
        System.out.println("reverse of 127.0.0.1 has a name: "
                + (InetAddress.getByName("127.0.0.1").getHostName().length() > 0));
    }
}
