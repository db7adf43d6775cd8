// Method calls: virtual calls through an abstract class with four
// implementations (a megamorphic site), interface calls, and static and
// final calls, all in one loop.
public class Calls {
    interface Weighted {
        int weight(int x);
    }

    static abstract class Shape implements Weighted {
        abstract int area(int x);
    }

    static final class Square extends Shape {
        int area(int x) {
            return x * x;
        }

        public int weight(int x) {
            return x + 1;
        }
    }

    static final class Line extends Shape {
        int area(int x) {
            return x;
        }

        public int weight(int x) {
            return 2;
        }
    }

    static final class Triangle extends Shape {
        int area(int x) {
            return x * x / 2;
        }

        public int weight(int x) {
            return x & 3;
        }
    }

    static final class Dot extends Shape {
        int area(int x) {
            return 0;
        }

        public int weight(int x) {
            return -x;
        }
    }

    static int twice(int x) {
        return x << 1;
    }

    public static void main(String[] args) {
        int scale = args.length > 0 ? Integer.parseInt(args[0]) : 1;
        Shape[] shapes = {new Square(), new Line(), new Triangle(), new Dot()};
        Weighted[] weighted = shapes;
        long checksum = 0;
        for (int i = 0; i < 4000000 * scale; i++) {
            Shape s = shapes[i & 3];
            checksum += s.area(i & 1023);
            checksum += weighted[(i >> 2) & 3].weight(i);
            checksum = twice((int) checksum) ^ (checksum >>> 32);
        }
        System.out.println("calls " + checksum);
    }
}
