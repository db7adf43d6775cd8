// Calls: virtual dispatch through abstract classes and interfaces, super
// calls, private and static methods that are not overridden, field hiding,
// overload resolution, bridge methods of covariant returns and generics,
// inner, local and anonymous classes, and equals/hashCode/toString.
public class Dispatch {
    interface Named {
        String name();
    }

    interface Sized {
        int size();

        String name();
    }

    static abstract class Shape implements Named, Sized {
        abstract int area();

        public String name() {
            return "shape";
        }

        public int size() {
            return area() * 2;
        }

        public String toString() {
            return name() + "(" + area() + ")";
        }
    }

    static class Square extends Shape {
        final int side;

        Square(int side) {
            this.side = side;
        }

        int area() {
            return side * side;
        }

        public String name() {
            return "square";
        }
    }

    static class Rectangle extends Shape {
        final int w, h;

        Rectangle(int w, int h) {
            this.w = w;
            this.h = h;
        }

        int area() {
            return w * h;
        }
    }

    static final class Cube extends Square {
        Cube(int side) {
            super(side);
        }

        int area() {
            return 6 * super.area();
        }

        public String name() {
            return "cube of " + super.name();
        }
    }

    static class A {
        String field = "A.field";
        static String kind() {
            return "A.kind";
        }

        private String secret() {
            return "A.secret";
        }

        String callSecret() {
            return secret();
        }

        String who() {
            return "A";
        }

        Object make() {
            return "A.make";
        }
    }

    static class B extends A {
        String field = "B.field";
        static String kind() {
            return "B.kind";
        }

        String secret() {
            return "B.secret";
        }

        String who() {
            return "B<" + super.who() + ">";
        }

        String make() {
            return "B.make";
        }
    }

    static class C extends B {
        String who() {
            return "C<" + super.who() + ">";
        }
    }

    static class Box<T> {
        T value;

        T get() {
            return value;
        }

        void set(T value) {
            this.value = value;
        }
    }

    static class TextBox extends Box<String> {
        String get() {
            return "text:" + value;
        }

        void set(String value) {
            this.value = value.toUpperCase();
        }
    }

    static final class Point {
        final int x, y;

        Point(int x, int y) {
            this.x = x;
            this.y = y;
        }

        public boolean equals(Object other) {
            if (!(other instanceof Point)) {
                return false;
            }
            Point p = (Point) other;
            return x == p.x && y == p.y;
        }

        public int hashCode() {
            return 31 * x + y;
        }

        public String toString() {
            return "(" + x + "," + y + ")";
        }
    }

    static String over(int v) {
        return "int";
    }

    static String over(long v) {
        return "long";
    }

    static String over(double v) {
        return "double";
    }

    static String over(Integer v) {
        return "Integer";
    }

    static String over(Object v) {
        return "Object";
    }

    static String over(int... v) {
        return "varargs " + v.length;
    }

    private int counter = 100;

    class Inner {
        int next() {
            return ++counter;
        }
    }

    // Made from an instance method: a qualified "outer.new Inner()" would
    // make javac check the outer object with a java.util helper.
    int countWithTwoInners() {
        Inner first = new Inner();
        Inner second = new Inner();
        first.next();
        return second.next();
    }

    static void shapes() {
        Shape[] shapes = {new Square(3), new Rectangle(2, 5), new Cube(2), new Shape() {
            int area() {
                return 7;
            }

            public String name() {
                return "anonymous";
            }
        }};
        int total = 0;
        for (Shape s : shapes) {
            Named named = s;
            Sized sized = s;
            System.out.println(s + " " + named.name() + " " + sized.size() + " " + sized.name() + " "
                + (s instanceof Square) + (named instanceof Sized) + " " + s.getClass().getName());
            total += s.area();
        }
        System.out.println("total area " + total);
    }

    static void hierarchy() {
        A a = new C();
        B b = (B) a;
        System.out.println(a.who() + " " + a.field + " " + b.field + " " + ((A) b).field + " " + A.kind() + " "
            + B.kind() + " " + a.callSecret() + " " + b.secret() + " " + a.make() + " " + b.make());
        System.out.println((a instanceof B) + " " + (a instanceof C) + " " + (new A() instanceof B) + " "
            + (a.getClass() == C.class) + " " + (a.getClass().getSuperclass() == B.class));
        Box<String> box = new TextBox();
        box.set("generic");
        Box<Integer> plain = new Box<Integer>();
        plain.set(5);
        System.out.println(box.get() + " " + box.value + " " + (plain.get() + 1));
    }

    static void overloads() {
        byte b = 1;
        char c = 'c';
        long l = 2;
        Integer boxed = 3;
        System.out.println(over(b) + " " + over(c) + " " + over(l) + " " + over(1.5f) + " " + over(boxed) + " "
            + over("s") + " " + over((Object) boxed) + " " + over() + " " + over(1, 2) + " " + over(new int[3]));
    }

    static void nested() {
        Dispatch outer = new Dispatch();
        int last = outer.countWithTwoInners();
        System.out.println("inner classes share the outer counter " + last + " " + outer.counter);
        final int base = 1000;
        class Local implements Named {
            final int id;

            Local(int id) {
                this.id = id;
            }

            public String name() {
                return "local" + (base + id);
            }
        }
        Named[] names = {new Local(1), new Local(2), new Named() {
            public String name() {
                return "anonymous" + base;
            }
        }};
        StringBuilder text = new StringBuilder();
        for (Named n : names) {
            text.append(n.name()).append(' ');
        }
        System.out.println(text.toString().trim());
    }

    static void objects() {
        Point p = new Point(1, 2);
        Point q = new Point(1, 2);
        Point r = new Point(2, 1);
        Object o = p;
        System.out.println(p.equals(q) + " " + p.equals(r) + " " + (p == q) + " " + o.equals(q) + " " + p.equals(null)
            + " " + p.equals("(1,2)") + " " + p.hashCode() + " " + o + " " + String.valueOf(o));
        Object plain1 = new Object();
        Object plain2 = new Object();
        System.out.println(plain1.equals(plain1) + " " + plain1.equals(plain2) + " "
            + (plain1.hashCode() == plain1.hashCode()) + " " + (plain1.hashCode() == System.identityHashCode(plain1))
            + " " + plain1.getClass().getName() + " " + plain1.toString().startsWith("java.lang.Object@"));
    }

    public static void main(String[] args) {
        shapes();
        hierarchy();
        overloads();
        nested();
        objects();
    }
}
