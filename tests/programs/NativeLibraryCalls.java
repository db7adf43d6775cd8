import java.io.FileOutputStream;

// Calls from native_demo.dll (tests/programs/native_demo.c) into methods
// of every access: a private static method, a package-private constructor
// on an object the library made, a package-private method dispatched on
// its receiver, a private method that a subclass's method of the same name
// does not override, a receiver of another class, a method with parameters
// and no argument array; calls from a thread of
// the library through the load-time table; a native that returns holding
// the machine lock; a file that is no library.
public class NativeLibraryCalls {
  int base;
  boolean constructed;
  static volatile boolean ran;

  NativeLibraryCalls() {
  }

  NativeLibraryCalls(int base) {
    this.base = base;
    constructed = true;
  }

  private static int secret(int x) {
    return x + 2;
  }

  int plus(int x) {
    return base + x;
  }

  private String name() {
    return "NativeLibraryCalls.name";
  }

  static void fail() {
    throw new ArithmeticException("from fail");
  }

  static class Sub extends NativeLibraryCalls {
    int plus(int x) {
      return -x;
    }

    String name() {
      return "Sub.name";
    }
  }

  static native int callPrivate(int x);
  static native NativeLibraryCalls construct(int base);
  static native int callPlus(NativeLibraryCalls receiver, int x);
  static native String callPrivateName(Object receiver);
  static native int callOnStranger(Object receiver);
  static native int callWithoutArguments();
  static native String callFromLibraryThread();
  static native int keepLock();

  public static void main(String[] args) throws Exception {
    System.loadLibrary("native_demo");
    System.out.println("private static: " + callPrivate(40));
    NativeLibraryCalls made = construct(7);
    System.out.println("constructor: base " + made.base + ", constructed " + made.constructed);
    System.out.println("package: " + callPlus(made, 3) + ", on the subclass " + callPlus(new Sub(), 3));
    System.out.println("private on the subclass: " + callPrivateName(new Sub()));
    try {
      callOnStranger("x");
      System.out.println("no exception");
    } catch (IncompatibleClassChangeError e) {
      System.out.println("a String receiver: IncompatibleClassChangeError " + e.getMessage());
    }
    try {
      callWithoutArguments();
      System.out.println("no exception");
    } catch (NullPointerException e) {
      System.out.println("no argument array: NullPointerException");
    }
    System.out.println("library thread: " + callFromLibraryThread());
    try {
      keepLock();
      System.out.println("no error");
    } catch (Error e) {
      System.out.println(e.getMessage());
    }
    Thread other = new Thread() {
      public void run() {
        ran = true;
      }
    };
    other.start();
    other.join();
    System.out.println("another thread ran after it: " + ran);
    FileOutputStream garbage = new FileOutputStream("garbage.dll");
    for (int i = 0; i < 20; i++) {
      garbage.write("no library here\n".getBytes());
    }
    garbage.close();
    try {
      System.loadLibrary("garbage");
      System.out.println("loaded");
    } catch (UnsatisfiedLinkError e) {
      System.out.println("the loader's reason: " + e.getMessage().contains("invalid ELF header"));
    }
  }
}
