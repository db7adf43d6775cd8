import java.io.*;
import java.net.*;
import java.util.zip.CRC32;

// Stream sockets over loopback: an echo server on its own thread serving
// clients one after another, a megabyte checked with its CRC-32, a refused
// connection, and a close that wakes a blocked accept.
public class NetSockets {
    static final int CLIENTS = 3;
    static final int MEGABYTE = 1 << 20;

    public static void main(String[] args) throws Exception {
        final ServerSocket server = new ServerSocket(0, 5, InetAddress.getLoopbackAddress());
        int port = server.getLocalPort();
        System.out.println("bound: " + server.isBound() + ", port > 0: " + (port > 0));
        Thread echo = new Thread("echo") {
            public void run() {
                try {
                    for (int i = 0; i < CLIENTS; i++) {
                        Socket client = server.accept();
                        BufferedReader in = new BufferedReader(new InputStreamReader(client.getInputStream()));
                        PrintWriter out = new PrintWriter(new OutputStreamWriter(client.getOutputStream()), true);
                        String line;
                        while ((line = in.readLine()) != null) {
                            out.println("echo " + line);
                        }
                        client.close();
                    }
                    Socket bulk = server.accept();
                    DataInputStream in = new DataInputStream(bulk.getInputStream());
                    int length = in.readInt();
                    byte[] data = new byte[length];
                    in.readFully(data);
                    CRC32 crc = new CRC32();
                    crc.update(data, 0, data.length);
                    DataOutputStream out = new DataOutputStream(bulk.getOutputStream());
                    out.writeLong(crc.getValue());
                    out.flush();
                    bulk.close();
                } catch (IOException e) {
                    System.out.println("server failed: " + e);
                }
            }
        };
        echo.start();

        for (int i = 0; i < CLIENTS; i++) {
            Socket socket = new Socket(InetAddress.getLoopbackAddress(), port);
            socket.setTcpNoDelay(true);
            System.out.println("client " + i + " connected: " + socket.isConnected()
                    + ", remote port matches: " + (socket.getPort() == port)
                    + ", remote " + socket.getInetAddress().getHostAddress());
            PrintWriter out = new PrintWriter(new OutputStreamWriter(socket.getOutputStream()), true);
            BufferedReader in = new BufferedReader(new InputStreamReader(socket.getInputStream()));
            out.println("hello " + i);
            System.out.println(in.readLine());
            out.println("second line");
            System.out.println(in.readLine());
            socket.shutdownOutput();
            System.out.println("after shutdown: " + in.readLine());
            socket.close();
            System.out.println("closed: " + socket.isClosed());
        }

        byte[] data = new byte[MEGABYTE];
        for (int i = 0; i < data.length; i++) {
            data[i] = (byte) (i * 31 + (i >> 9));
        }
        CRC32 mine = new CRC32();
        mine.update(data, 0, data.length);
        Socket bulk = new Socket("localhost", port);
        DataOutputStream out = new DataOutputStream(new BufferedOutputStream(bulk.getOutputStream()));
        out.writeInt(data.length);
        out.write(data);
        out.flush();
        long theirs = new DataInputStream(bulk.getInputStream()).readLong();
        System.out.println("megabyte crc matches: " + (theirs == mine.getValue()));
        bulk.close();
        echo.join();

        server.close();
        try {
            new Socket(InetAddress.getLoopbackAddress(), port);
            System.out.println("connected to a closed port");
        } catch (ConnectException e) {
            System.out.println("refused: " + e.getClass().getName());
        }

        final ServerSocket waiting = new ServerSocket(0, 1, InetAddress.getLoopbackAddress());
        Thread acceptor = new Thread("acceptor") {
            public void run() {
                try {
                    waiting.accept();
                    System.out.println("accepted a connection");
                } catch (SocketException e) {
                    System.out.println("accept woke: " + e.getMessage());
                } catch (IOException e) {
                    System.out.println("accept failed: " + e);
                }
            }
        };
        acceptor.start();
        Thread.sleep(200);
        waiting.close();
        acceptor.join();
        System.out.println("server closed: " + waiting.isClosed());
        try {
            waiting.accept();
        } catch (SocketException e) {
            System.out.println("accept after close: " + e.getMessage());
        }
    }
}
