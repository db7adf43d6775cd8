import java.net.*;

// Datagrams over loopback: a round trip, a datagram longer than the
// packet's buffer, a zero-length one, and one packet reused for several
// receives.
public class NetDatagrams {
    public static void main(String[] args) throws Exception {
        InetAddress loopback = InetAddress.getLoopbackAddress();
        DatagramSocket a = new DatagramSocket(0, loopback);
        DatagramSocket b = new DatagramSocket(0, loopback);
        System.out.println("ports differ: " + (a.getLocalPort() != b.getLocalPort()));

        byte[] hello = "hello datagram".getBytes("UTF-8");
        a.send(new DatagramPacket(hello, hello.length, loopback, b.getLocalPort()));
        byte[] room = new byte[64];
        DatagramPacket in = new DatagramPacket(room, room.length);
        b.receive(in);
        System.out.println("received " + in.getLength() + ": " + new String(in.getData(), in.getOffset(), in.getLength(), "UTF-8"));
        System.out.println("from a: " + (in.getPort() == a.getLocalPort()) + " " + in.getAddress().getHostAddress());

        // The reply goes back to the address the packet came from.
        byte[] reply = "pong".getBytes("UTF-8");
        b.send(new DatagramPacket(reply, reply.length, in.getSocketAddress()));
        DatagramPacket back = new DatagramPacket(new byte[16], 2, 10);
        a.receive(back);
        System.out.println("reply " + back.getLength() + " at offset " + back.getOffset() + ": "
                + new String(back.getData(), back.getOffset(), back.getLength(), "UTF-8"));

        byte[] longer = "0123456789abcdef".getBytes("UTF-8");
        a.send(new DatagramPacket(longer, longer.length, loopback, b.getLocalPort()));
        DatagramPacket small = new DatagramPacket(new byte[5], 5);
        b.receive(small);
        System.out.println("truncated to " + small.getLength() + ": " + new String(small.getData(), 0, small.getLength(), "UTF-8"));

        a.send(new DatagramPacket(new byte[0], 0, loopback, b.getLocalPort()));
        DatagramPacket empty = new DatagramPacket(new byte[8], 8);
        b.receive(empty);
        System.out.println("zero-length datagram: " + empty.getLength());

        DatagramPacket reused = new DatagramPacket(new byte[32], 32);
        String[] words = {"one", "three", "a much longer datagram", "x"};
        for (int i = 0; i < words.length; i++) {
            byte[] bytes = words[i].getBytes("UTF-8");
            a.send(new DatagramPacket(bytes, bytes.length, loopback, b.getLocalPort()));
            b.receive(reused);
            System.out.println("reused packet " + reused.getLength() + ": "
                    + new String(reused.getData(), 0, reused.getLength(), "UTF-8"));
        }

        try {
            a.send(new DatagramPacket(hello, 3));
        } catch (IllegalArgumentException e) {
            System.out.println("no address: " + e.getMessage());
        }
        try {
            new DatagramPacket(hello, 2, 20);
        } catch (IllegalArgumentException e) {
            System.out.println("bad range: " + e.getMessage());
        }
        a.close();
        b.close();
        try {
            a.receive(reused);
        } catch (SocketException e) {
            System.out.println("receive after close: " + e.getMessage());
        }
    }
}
