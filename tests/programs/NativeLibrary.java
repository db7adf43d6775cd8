// Loads the native library native_demo.dll (tests/programs/native_demo.c)
// and uses its natives: every argument and result kind, objects made by
// the library, calls back into Java, exceptions, a wait woken by a thread
// of the library, and a synchronous native beside worker natives.
public class NativeLibrary {
  int base = 40;
  static int bumps;

  static native String initReport();
  static native int addInts(int a, int b);
  // Bound to the same function, which answers an int where a String is
  // declared.
  static native String addInts(String a, String b);
  static native long longMix(long a, int b, long c);
  static native char charAfter(char c);
  static native char charBits(int bits);
  static native short shortBits(int bits);
  static native byte byteBits(int bits);
  static native short negateShort(short s);
  static native byte negateByte(byte b);
  static native boolean isNegative(int i);
  static native float halve(float f);
  static native double doubleMix(double a, float b, int c);
  native int addToBase(int x);

  static native String makeGreeting();
  static native int[] squares(int n);
  static native Class<?> declaringClass();
  static native Class<?> classOf(Object o);
  static native boolean integerExtendsNumber();

  static native int callSquare(int x);
  static native int callFail(int x);
  static native void raise();
  static native void callAfterRaise();

  static native void wakeLater(Object lock);
  static native int tick();
  static native int ticksWhileSynchronous();
  static native boolean othersTickMeanwhile();

  public static int square(int x) {
    return x * x;
  }

  public static int fail(int x) {
    throw new ArithmeticException("from Java " + x);
  }

  public static void bump() {
    ++bumps;
  }

  static volatile boolean stopTicking;

  public static void main(String[] args) throws Exception {
    System.loadLibrary("native_demo");
    System.out.println(initReport());
    kinds();
    objects();
    calls();
    wakeFromLibraryThread();
    synchronousAndWorker();
    unknownLibrary();
  }

  static void kinds() {
    System.out.println("int: " + addInts(40, 2) + " " + addInts(Integer.MAX_VALUE, 1));
    System.out.println("long: " + longMix(0x100000000L, 3, -5L) + " " + longMix(Long.MIN_VALUE, 1, 1));
    System.out.println("char: " + charAfter('a') + " " + (int) charBits(0x1ffff) + " " + (int) charBits(-1));
    System.out.println("short: " + shortBits(0xffff) + " " + shortBits(0x18000) + " " + negateShort((short) 300));
    System.out.println("byte: " + byteBits(0x180) + " " + byteBits(0x7f) + " " + negateByte((byte) -128));
    System.out.println("boolean: " + isNegative(-3) + " " + isNegative(3));
    System.out.println("float: " + halve(3.0f) + " " + halve(-0.5f));
    System.out.println("double: " + doubleMix(1.5, 2.0f, 7) + " " + doubleMix(-0.25, 10.0f, 0));
    System.out.println("instance: " + new NativeLibrary().addToBase(2));
    try {
      System.out.println("not a String: " + addInts("a", "b").length());
    } catch (ClassCastException e) {
      System.out.println("an int declared a String: ClassCastException");
    }
  }

  static void objects() {
    String greeting = makeGreeting();
    System.out.println("string: " + greeting.length() + " " + (greeting.charAt(2) == '\u00fc')
        + " " + (int) greeting.charAt(6));
    int[] squares = squares(5);
    StringBuilder text = new StringBuilder();
    for (int square : squares) {
      text.append(' ').append(square);
    }
    System.out.println("squares:" + text + ", " + squares(0).length);
    System.out.println("declaring class: " + declaringClass().getName());
    System.out.println("class of: " + classOf("x").getName() + " " + classOf(new int[1]).getName());
    System.out.println("Integer extends Number: " + integerExtendsNumber());
  }

  static void calls() {
    System.out.println("square: " + callSquare(12));
    try {
      callFail(7);
      System.out.println("no exception");
    } catch (ArithmeticException e) {
      System.out.println("caught from Java: " + e.getMessage());
    }
    try {
      raise();
      System.out.println("no exception");
    } catch (IllegalStateException e) {
      System.out.println("caught from the library: " + e.getMessage());
    }
    try {
      callAfterRaise();
      System.out.println("no exception");
    } catch (IllegalStateException e) {
      System.out.println("caught: " + e.getMessage() + ", bumps " + bumps);
    }
  }

  static void wakeFromLibraryThread() throws InterruptedException {
    Object lock = new Object();
    synchronized (lock) {
      wakeLater(lock);
      lock.wait();
    }
    System.out.println("woken by the library's thread");
  }

  static void synchronousAndWorker() throws InterruptedException {
    Thread ticker = new Thread() {
      public void run() {
        while (!stopTicking) {
          tick();
          Thread.yield();
        }
      }
    };
    ticker.start();
    while (tick() < 3) {
      Thread.yield();
    }
    System.out.println("ticks while synchronous: " + ticksWhileSynchronous());
    System.out.println("others tick meanwhile: " + othersTickMeanwhile());
    stopTicking = true;
    ticker.join();
  }

  static void unknownLibrary() {
    try {
      System.loadLibrary("no_such_library");
      System.out.println("loaded");
    } catch (UnsatisfiedLinkError e) {
      // The first lines, and how many attempts failed: the later attempts'
      // paths depend on where the program runs.
      String message = e.getMessage();
      int attempts = 0;
      int lines = 0;
      for (int start = 0, end; start < message.length(); start = end + 1) {
        end = message.indexOf('\n', start);
        if (end < 0) {
          end = message.length();
        }
        String line = message.substring(start, end);
        if (lines++ < 3) {
          System.out.println(line);
        }
        if (line.startsWith("Not found: ")) {
          ++attempts;
        }
      }
      System.out.println("attempts: " + attempts);
    }
  }
}
