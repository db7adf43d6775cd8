package seed;

// Classes that use most of what a class file can carry: fields of every
// kind, static constants, overriding, interfaces with static methods,
// exception tables, switches, arrays, inner classes and natives.
public abstract class Shapes implements Runnable, Comparable {
  protected int id;
  Object tag;
  long stamp;
  double weight;
  float scale;
  String name;
  int[] cells;
  static int count;
  static Object shared;
  static final int K = 42;
  static final long L = 0x1122334455667788L;
  static final float F = 1.5f;
  static final double D = 2.5;
  static final String T = "text \u00e9\u4e2d";

  Shapes(int id) {
    this.id = id;
    count++;
  }

  public abstract double area();

  public String toString() { return name; }

  public void run() {
    synchronized (this) {
      secret();
    }
  }

  private void secret() { stamp = 7L; }

  public int compareTo(Object other) { return id - ((Shapes) other).id; }

  static int guarded(int[] values) throws Exception {
    try {
      return values[3];
    } catch (RuntimeException e) {
      return -1;
    } finally {
      count--;
    }
  }

  static int pick(int key) {
    switch (key) {
      case 1: return 10;
      case 2: return 20;
      case 3: return 30;
      case 1000: return 40;
      default: return 0;
    }
  }

  static Object grid() { return new Shapes[2][3]; }

  static long mix(long a, double b, float c, int d) { return a * (long) b + (long) c + d; }

  native int peek(long address, double scale);

  static class Circle extends Shapes {
    double r;

    Circle(double r) {
      super(1);
      this.r = r;
    }

    public double area() { return 3.14 * r * r; }

    int idOf() { return id; }
  }

  interface Named {
    String label();

    static String prefix() { return "n"; }
  }

  static final class Tagged extends Circle implements Named {
    int more;
    static final String T = "tagged";

    Tagged() { super(2.0); }

    public String label() { return Named.prefix(); }

    public double area() { return weight > 1 ? 1.0 : scale; }
  }
}
