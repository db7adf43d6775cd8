import java.net.*;

// System.exit ends the program at once while another thread is blocked
// in accept.
public class ExitWhileAccepting {
    public static void main(String[] args) throws Exception {
        final ServerSocket server = new ServerSocket(0, 1, InetAddress.getLoopbackAddress());
        Thread acceptor = new Thread("acceptor") {
            public void run() {
                try {
                    server.accept();
                    System.out.println("accepted");
                } catch (java.io.IOException e) {
                    System.out.println("accept failed");
                }
            }
        };
        acceptor.start();
        Thread.sleep(100);
        System.out.println("exiting");
        System.exit(7);
    }
}
