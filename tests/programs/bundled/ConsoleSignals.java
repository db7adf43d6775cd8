import ixo.sys.Signals;
import ixo.sys.Vm;

// SIGTERM and SIGINT, sent to the program by a child's kill, reach it in
// order once the handlers are installed, and neither ends it: a wait that
// started before the signal is woken, and signals that arrive while nobody
// waits stay queued.
public class ConsoleSignals {
  static volatile int woken = -1;

  public static void main(String[] args) throws Exception {
    System.out.println("supported: " + Signals.supported() + ", request 7: " + Vm.waitForSignal_op(7));
    Signals.install();

    Thread waiter = new Thread() {
      public void run() {
        woken = Signals.next();
      }
    };
    waiter.start();
    Thread.sleep(200);
    send("TERM");
    waiter.join();
    System.out.println("waiter woken: " + woken);

    send("TERM");
    // The two arrive by different threads: give the first time to be queued.
    Thread.sleep(300);
    send("INT");
    Thread.sleep(300);
    System.out.println("queued: " + Signals.next() + " then " + Signals.next());
    System.out.println("still running after SIGINT and SIGTERM");
  }

  static void send(String signal) throws Exception {
    Process kill = Runtime.getRuntime().exec(new String[] {"/bin/sh", System.getenv("SEND_SIGNAL"), signal});
    System.out.println("kill -" + signal + ": " + kill.waitFor());
  }
}
