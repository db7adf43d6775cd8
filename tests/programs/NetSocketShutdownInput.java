import java.io.*;
import java.net.*;

// After Socket.shutdownInput a stream obtained before reads the end of the
// stream, though the peer's data waits there; the socket still writes, and
// a new input stream is refused.
public class NetSocketShutdownInput {
    public static void main(String[] args) throws Exception {
        final ServerSocket server = new ServerSocket(0, 1, InetAddress.getLoopbackAddress());
        Thread peer = new Thread("peer") {
            public void run() {
                try {
                    Socket client = server.accept();
                    OutputStream out = client.getOutputStream();
                    out.write(new byte[] {'a', 'b', 'c'});
                    out.flush();
                    BufferedReader in = new BufferedReader(new InputStreamReader(client.getInputStream()));
                    System.out.println("peer read: " + in.readLine());
                    client.close();
                } catch (IOException e) {
                    System.out.println("peer failed: " + e);
                }
            }
        };
        peer.start();
        Socket socket = new Socket(InetAddress.getLoopbackAddress(), server.getLocalPort());
        InputStream in = socket.getInputStream();
        System.out.println("first byte: " + (char) in.read());
        socket.shutdownInput();
        System.out.println("input shut down: " + socket.isInputShutdown());
        System.out.println("read: " + in.read());
        System.out.println("read into an array: " + in.read(new byte[4], 0, 4));
        System.out.println("available: " + in.available());
        try {
            socket.getInputStream();
            System.out.println("a new input stream");
        } catch (SocketException e) {
            System.out.println("new input stream: " + e.getMessage());
        }
        Writer out = new OutputStreamWriter(socket.getOutputStream());
        out.write("still writing\n");
        out.flush();
        peer.join();
        socket.close();
        server.close();
    }
}
