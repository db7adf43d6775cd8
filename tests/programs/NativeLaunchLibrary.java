// Runs with "-dll native_demo": the machine loads the library before its
// memory exists, so its initialisation sees no machine; loading it again by
// name finds it loaded and initialises nothing.
public class NativeLaunchLibrary {
  public static void main(String[] args) {
    System.out.println(NativeLibrary.initReport());
    System.loadLibrary("native_demo");
    System.load("NATIVE_DEMO.DLL");
    System.out.println(NativeLibrary.initReport());
    System.out.println(NativeLibrary.addInts(1, 2));
  }
}
