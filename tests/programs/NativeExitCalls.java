// Calls into the machine while it ends (tests/programs/native_demo.c): a
// thread of the library calls in through the load-time table without a
// pause, and a native blocks on its worker until the process exits. The
// exit does not wait for the blocked native; at the process's exit the
// library reports what both callers' calls answered after the stop.
public class NativeExitCalls {
  static int answer() {
    return 42;
  }

  static native void startCaller();
  static native int callerRounds();
  static native int block();
  static native boolean blocked();

  public static void main(String[] args) throws Exception {
    System.loadLibrary("native_demo");
    startCaller();
    while (callerRounds() < 3) {
      Thread.sleep(5);
    }
    Thread blocker = new Thread() {
      public void run() {
        block();
      }
    };
    blocker.start();
    while (!blocked()) {
      Thread.sleep(5);
    }
    System.out.println("the machine ends");
    System.exit(0);
  }
}
