// An exception that leaves main: the finally blocks on the way run first,
// then the program ends with exit code 1 and the exception on stderr.
public class UncaughtException {
    static void fail(int depth) {
        if (depth == 0) {
            throw new RuntimeException("boom");
        }
        try {
            fail(depth - 1);
        } finally {
            System.out.println("finally at depth " + depth);
        }
    }

    public static void main(String[] args) {
        System.out.println("start");
        try {
            fail(3);
        } catch (IllegalStateException e) {
            System.out.println("not this one");
        }
        System.out.println("not reached");
    }
}
