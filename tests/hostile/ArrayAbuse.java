// Array sizes and copy ranges chosen to overflow the machine's arithmetic:
// every one must be refused with the Java exception, never reach memory.
public class ArrayAbuse {
    interface Step { void run() throws Throwable; }

    static void attempt(String what, Step step) {
        try {
            step.run();
            System.out.println(what + ": no exception");
        } catch (Throwable t) {
            System.out.println(what + ": " + t.getClass().getName());
        }
    }

    public static void main(String[] args) {
        final int[] small = new int[4];
        final long[] longs = new long[4];
        attempt("negative length", new Step() { public void run() { int[] a = new int[-1]; } });
        attempt("negative dimension", new Step() { public void run() { int[][] a = new int[2][-3]; } });
        attempt("copy past end", new Step() { public void run() { System.arraycopy(small, 1, small, 2, 3); } });
        attempt("copy overflowing length", new Step() {
            public void run() { System.arraycopy(small, 2, small, 0, Integer.MAX_VALUE); } });
        attempt("copy negative offset", new Step() { public void run() { System.arraycopy(small, -1, small, 0, 1); } });
        attempt("copy between kinds", new Step() { public void run() { System.arraycopy(small, 0, longs, 0, 1); } });
        attempt("store past end", new Step() { public void run() { small[Integer.MIN_VALUE] = 1; } });
        attempt("store into wrong element type", new Step() {
            public void run() { Object[] a = new String[1]; a[0] = Integer.valueOf(1); } });
        System.out.println("done");
    }
}
