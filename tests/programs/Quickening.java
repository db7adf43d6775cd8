// Every instruction the machine rewrites into a faster form, each run many
// times so that the rewritten form runs: instance and static fields of one
// and two words, constants of each kind, static, special, virtual and
// interface calls (the interface site meets one receiver class, then
// several), constructors that end in java/lang/Object's, and calls whose
// receiver is null or whose target changes with the receiver, and the
// natives of java.lang.Math that run in place.
public class Quickening {
  interface Valued {
    int value();
  }

  static class One implements Valued {
    public int value() { return 1; }
  }

  static class Twenty implements Valued {
    public int value() { return 20; }
  }

  static class ThreeHundred extends Twenty {
    public int value() { return 300; }
  }

  static final class Other implements Valued {
    public int value() { return 4000; }
  }

  static class Point {
    int x;
    long wide;
    double weight;
    Object tag;

    Point(int x) {
      this.x = x;
      this.wide = x * 3000000000L;
      this.weight = x / 4.0;
    }

    int sum() { return x + (int) (wide % 1000) + (int) weight; }

    private int secret() { return x * 7; }

    int viaPrivate() { return secret(); }
  }

  static int counter;
  static long big;
  static double ratio;
  static String label;

  static int fields(int n) {
    Point p = new Point(3);
    int total = 0;
    for (int i = 0; i < n; i++) {
      p.x += i;
      p.wide += p.x;
      p.weight = p.weight * 0.5 + i;
      p.tag = p.tag == null ? p : null;
      counter += 2;
      big += counter * 1000000007L;
      ratio = ratio / 2 + counter;
      total += p.sum() + p.viaPrivate();
    }
    return total + counter + (int) (big % 100000) + (int) ratio;
  }

  static String constants(int n) {
    long l = 0;
    double d = 0;
    float f = 0;
    int k = 0;
    StringBuilder text = new StringBuilder();
    for (int i = 0; i < n; i++) {
      k += 1234567;
      l += 9876543210L;
      d += 2.5;
      f += 1.25f;
      if (i % 50 == 0) text.append("tick").append(',');
      label = "label";
    }
    return k + " " + l + " " + d + " " + f + " " + text.length() + " " + (label == "label");
  }

  static int interfaceSite(Valued[] receivers, int rounds) {
    int sum = 0;
    for (int r = 0; r < rounds; r++) {
      for (Valued v : receivers) sum += v.value();
    }
    return sum;
  }

  static int virtualSite(Twenty[] receivers, int rounds) {
    int sum = 0;
    for (int r = 0; r < rounds; r++) {
      for (Twenty t : receivers) sum += t.value();
    }
    return sum;
  }

  static int nullReceivers(Valued[] receivers) {
    int caught = 0;
    for (Valued v : receivers) {
      try {
        caught += v.value();
      } catch (NullPointerException e) {
        caught += 100000;
      }
    }
    return caught;
  }

  static int nullFields(Point[] points) {
    int caught = 0;
    for (Point p : points) {
      try {
        caught += p.x;
        p.wide = 1;
      } catch (NullPointerException e) {
        caught += 1000;
      }
    }
    return caught;
  }

  static int square(int x) { return x * x; }

  static double math(int n) {
    double sum = 0;
    for (int i = 1; i <= n; i++) {
      sum += Math.sqrt(i) + Math.floor(i / 3.0) + Math.ceil(-i / 7.0) + Math.pow(2.0, i % 10);
    }
    return sum;
  }

  public static void main(String[] args) {
    System.out.println("fields " + fields(1000));
    System.out.println("constants " + constants(1000));
    int statics = 0;
    for (int i = 0; i < 1000; i++) statics += square(i) % 7;
    System.out.println("statics " + statics);
    Valued[] same = {new One(), new One(), new One()};
    System.out.println("monomorphic " + interfaceSite(same, 100));
    Valued[] mixed = {new One(), new Twenty(), new ThreeHundred(), new Other(), new One()};
    System.out.println("megamorphic " + interfaceSite(mixed, 100));
    System.out.println("back to one " + interfaceSite(same, 100));
    Twenty[] twenties = {new Twenty(), new ThreeHundred(), new Twenty()};
    System.out.println("virtual " + virtualSite(twenties, 100));
    Valued[] holes = {new One(), null, new Other(), null};
    System.out.println("null receivers " + nullReceivers(holes) + " " + nullReceivers(holes));
    Point[] points = {new Point(1), null, new Point(2)};
    System.out.println("null fields " + nullFields(points) + " " + nullFields(points));
    double root = Math.sqrt(2.0);
    System.out.println("math " + (long) (math(1000) * 1e6) + " " + Double.isNaN(Math.sqrt(-1.0)) + " "
        + (root * root == 2.0000000000000004));
  }
}
