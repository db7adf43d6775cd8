// System.exit ends the program at once while another thread is blocked
// reading standard input (a pipe that stays open and brings nothing).
public class ExitWhileReading {
    public static void main(String[] args) throws InterruptedException {
        Thread reader = new Thread("reader") {
            public void run() {
                try {
                    System.out.println("read " + System.in.read());
                } catch (java.io.IOException e) {
                    System.out.println("read failed");
                }
            }
        };
        reader.start();
        Thread.sleep(100);
        System.out.println("exiting");
        System.exit(5);
    }
}
