import ixo.sys.Signals;

// System.exit does not wait for a thread blocked in the signal wait, nor
// does the wait need an install first.
public class SignalWaitAtExit {
  public static void main(String[] args) throws Exception {
    Thread waiter = new Thread() {
      public void run() {
        System.out.println("woken: " + Signals.next());
      }
    };
    waiter.start();
    Thread.sleep(200);
    System.out.println("exiting");
    System.exit(0);
  }
}
