// A native library whose start-up fails: native_demo.dll, told by
// IXO_DEMO_FAILED_STARTS (NativeLibraryStartUp.env) to fail its first
// start-up with an IllegalStateException. The exception comes out of
// System.loadLibrary, none of the library's natives bind, and the next
// System.loadLibrary runs its init entry again.
public class NativeLibraryStartUp {
  static native int early();
  static native int initCalls();

  public static void main(String[] args) {
    try {
      System.loadLibrary("native_demo");
      System.out.println("first load: no exception");
    } catch (IllegalStateException e) {
      System.out.println("first load: " + e.getClass().getName());
    }
    try {
      early();
      System.out.println("a native bound");
    } catch (UnsatisfiedLinkError e) {
      System.out.println("no native bound");
    }
    System.loadLibrary("native_demo");
    System.out.println("second load: the init entry ran " + initCalls() + " times");
  }
}
