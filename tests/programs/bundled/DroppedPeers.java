import ixo.io.PlatformStream_gggghhh;
import java.io.File;
import java.io.FileInputStream;
import java.io.FileOutputStream;
import java.net.DatagramSocket;
import java.net.InetAddress;
import java.net.ServerSocket;
import java.net.Socket;

// Objects dropped without a close give their descriptors back once they are
// collected: child processes with their three pipes, connected and
// accepted sockets with their streams, listening and datagram sockets, and
// file streams. The standard handles stay open however many wrappers of
// them are dropped. Each kind is dropped in a method of its own, so that no
// local variable of main still holds the last one.
public class DroppedPeers {
  static int descriptors() {
    return new File("/proc/self/fd").list().length;
  }

  static void report(String what, int before) {
    System.gc();
    int left = descriptors() - before;
    System.out.println(what + ": " + (left <= 0 ? "all descriptors back" : left + " descriptors left"));
  }

  static void dropProcesses() throws Exception {
    for (int i = 0; i < 200; i++) {
      Runtime.getRuntime().exec(new String[] {"/bin/true"}).waitFor();
      if (i % 50 == 0) {
        System.gc();
      }
    }
  }

  static void dropConnections(ServerSocket server) throws Exception {
    for (int i = 0; i < 100; i++) {
      new Socket("127.0.0.1", server.getLocalPort()).getOutputStream().write(i);
      server.accept().getInputStream().read();
    }
  }

  static void dropListeners() throws Exception {
    for (int i = 0; i < 50; i++) {
      new ServerSocket(0, 1, InetAddress.getByName("127.0.0.1"));
      new DatagramSocket(0, InetAddress.getByName("127.0.0.1"));
    }
  }

  static void dropFileStreams() throws Exception {
    for (int i = 0; i < 50; i++) {
      new FileInputStream("data.txt").read();
    }
  }

  static void dropStandardWrappers() {
    for (int i = 0; i < 10000; i++) {
      PlatformStream_gggghhh.ofPeer(PlatformStream_gggghhh.standardStreamV(i % 3));
    }
  }

  public static void main(String[] args) throws Exception {
    System.gc();
    int before = descriptors();
    dropProcesses();
    report("processes", before);

    ServerSocket server = new ServerSocket(0, 50, InetAddress.getByName("127.0.0.1"));
    before = descriptors();
    dropConnections(server);
    report("connected sockets", before);
    server.close();

    before = descriptors();
    dropListeners();
    report("listening and datagram sockets", before);

    new FileOutputStream("data.txt").close();
    before = descriptors();
    dropFileStreams();
    report("file streams", before);

    dropStandardWrappers();
    System.gc();
    System.out.println("standard output still works after 10000 dropped wrappers");
    System.out.println("standard input still reads: " + System.in.read());
  }
}
