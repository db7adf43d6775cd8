// Recursion: ordinary recursive algorithms, a moderately deep chain of
// frames, mutual recursion, and unbounded recursion that ends in a
// StackOverflowError which is caught, after which the thread goes on
// calling and recursing normally (twice, so that the stack is usable again).
public class Recursion {
    static int depthReached;

    static long factorial(int n) {
        return n <= 1 ? 1 : n * factorial(n - 1);
    }

    static int fibonacci(int n) {
        return n < 2 ? n : fibonacci(n - 1) + fibonacci(n - 2);
    }

    static int ackermann(int m, int n) {
        if (m == 0) {
            return n + 1;
        }
        if (n == 0) {
            return ackermann(m - 1, 1);
        }
        return ackermann(m - 1, ackermann(m, n - 1));
    }

    static boolean isEven(int n) {
        return n == 0 || isOdd(n - 1);
    }

    static boolean isOdd(int n) {
        return n != 0 && isEven(n - 1);
    }

    static long sumTo(int n) {
        return n == 0 ? 0 : n + sumTo(n - 1);
    }

    static double mixed(int n, long a, double b, String s) {
        if (n == 0) {
            return a + b + s.length();
        }
        return mixed(n - 1, a + n, b * 0.5, s) + 1;
    }

    static void unbounded(int depth) {
        depthReached = depth;
        unbounded(depth + 1);
    }

    static int unboundedWithLocals(int a, long b, double c, Object d) {
        long local = a + b;
        return unboundedWithLocals(a + 1, local, c + 1, d) + 1;
    }

    static String overflow(int round) {
        depthReached = 0;
        try {
            if (round % 2 == 0) {
                unbounded(1);
            } else {
                unboundedWithLocals(0, 0L, 0.0, "x");
            }
            return "returned";
        } catch (StackOverflowError e) {
            return "StackOverflowError caught, is an Error " + (e instanceof VirtualMachineError);
        }
    }

    public static void main(String[] args) {
        System.out.println("factorial " + factorial(20) + " " + factorial(21));
        System.out.println("fibonacci " + fibonacci(20));
        System.out.println("ackermann " + ackermann(2, 3) + " " + ackermann(3, 3));
        System.out.println("mutual " + isEven(500) + " " + isOdd(333));
        System.out.println("deep chain " + sumTo(1000));
        double mixed = mixed(50, 1L, 1024.0, "four");
        System.out.println("mixed arguments " + Long.toHexString(Double.doubleToLongBits(mixed)));
        for (int round = 0; round < 3; round++) {
            System.out.println("round " + round + ": " + overflow(round));
            System.out.println("  deeper than 1000: " + (round % 2 == 1 || depthReached > 1000));
            System.out.println("  after overflow " + sumTo(500) + " " + fibonacci(15));
        }
    }
}
