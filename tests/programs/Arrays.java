// Arrays of every element type: default values, stores and loads at the
// extremes of each type, multi-dimensional and jagged arrays, clone (deep
// for one dimension, shallow for more), class names, covariance,
// System.arraycopy with overlaps and failures, and indexes out of range.
public class Arrays {
    static String join(int[] a) {
        StringBuilder b = new StringBuilder("[");
        for (int i = 0; i < a.length; i++) {
            b.append(i == 0 ? "" : ",").append(a[i]);
        }
        return b.append(']').toString();
    }

    static String join(Object[] a) {
        StringBuilder b = new StringBuilder("[");
        for (int i = 0; i < a.length; i++) {
            b.append(i == 0 ? "" : ",").append(a[i]);
        }
        return b.append(']').toString();
    }

    static void defaults() {
        boolean[] z = new boolean[2];
        byte[] b = new byte[2];
        char[] c = new char[2];
        short[] s = new short[2];
        int[] i = new int[2];
        long[] l = new long[2];
        float[] f = new float[2];
        double[] d = new double[2];
        String[] o = new String[2];
        System.out.println("defaults " + z[1] + " " + b[1] + " " + (int) c[1] + " " + s[1] + " " + i[1] + " " + l[1]
            + " " + f[1] + " " + d[1] + " " + o[1]);
        Object[] all = {z, b, c, s, i, l, f, d, o, new int[0][0], new String[1][1][1], new Object[0]};
        StringBuilder names = new StringBuilder("class names");
        for (Object a : all) {
            names.append(' ').append(a.getClass().getName());
        }
        System.out.println(names);
    }

    static void extremes() {
        byte[] b = {Byte.MIN_VALUE, Byte.MAX_VALUE, -1};
        char[] c = {Character.MIN_VALUE, Character.MAX_VALUE, 'A'};
        short[] s = {Short.MIN_VALUE, Short.MAX_VALUE, -1};
        int[] i = {Integer.MIN_VALUE, Integer.MAX_VALUE, -1};
        long[] l = {Long.MIN_VALUE, Long.MAX_VALUE, -1};
        float[] f = {Float.MAX_VALUE, -0.0f, 1.5f};
        double[] d = {Double.MAX_VALUE, -0.0, 0.25};
        boolean[] z = {true, false, true};
        for (int k = 0; k < 3; k++) {
            System.out.println("element " + k + ": " + b[k] + " " + (int) c[k] + " " + s[k] + " " + i[k] + " " + l[k]
                + " " + Float.floatToIntBits(f[k]) + " " + Double.doubleToLongBits(d[k]) + " " + z[k]);
        }
        b[0]++;
        c[1]++;
        s[1] += 1;
        i[1]++;
        l[1]++;
        System.out.println("wrapped in place " + b[0] + " " + (int) c[1] + " " + s[1] + " " + i[1] + " " + l[1]);
        char[] word = {'w', 'o', 'r', 'd'};
        System.out.println(word);
    }

    static void multi() {
        int[][] grid = new int[3][4];
        for (int r = 0; r < 3; r++) {
            for (int col = 0; col < 4; col++) {
                grid[r][col] = r * 10 + col;
            }
        }
        System.out.println("grid " + join(grid[0]) + join(grid[1]) + join(grid[2]) + " " + grid.length + "x"
            + grid[0].length);
        long[][][] cube = new long[2][3][4];
        long sum = 0;
        for (int x = 0; x < 2; x++) {
            for (int y = 0; y < 3; y++) {
                for (int z = 0; z < 4; z++) {
                    cube[x][y][z] = (long) x * 100 + y * 10 + z + (1L << 40);
                    sum += cube[x][y][z];
                }
            }
        }
        System.out.println("cube " + sum + " " + cube[1][2][3]);
        int[][] jagged = new int[4][];
        System.out.println("jagged rows before " + jagged[0] + " " + jagged.length);
        for (int r = 0; r < jagged.length; r++) {
            jagged[r] = new int[r + 1];
            for (int k = 0; k <= r; k++) {
                jagged[r][k] = r == 0 || k == 0 || k == r ? 1 : jagged[r - 1][k - 1] + jagged[r - 1][k];
            }
        }
        System.out.println("jagged " + join(jagged[0]) + join(jagged[1]) + join(jagged[2]) + join(jagged[3]));
        String[][] partial = new String[2][];
        partial[1] = new String[] {"a", null};
        System.out.println("partial " + partial[0] + " " + join(partial[1]));
        double[][] matrix = {{1.5, 2.0}, {0.25, -1.0}};
        System.out.println("matrix " + (matrix[0][0] * matrix[1][1] - matrix[0][1] * matrix[1][0]));
    }

    static void cloning() {
        int[] a = {1, 2, 3};
        int[] b = a.clone();
        b[0] = 99;
        System.out.println("clone " + join(a) + join(b) + " " + (a != b) + " " + b.getClass().getName());
        int[][] grid = {{1, 2}, {3, 4}};
        int[][] copy = grid.clone();
        copy[0][0] = 100;
        copy[1] = new int[] {7};
        System.out.println("shallow clone " + join(grid[0]) + join(grid[1]) + " " + join(copy[0]) + join(copy[1])
            + " " + (grid[0] == copy[0]));
        String[] strings = {"x", "y"};
        Object[] cloned = strings.clone();
        System.out.println("clone type " + cloned.getClass().getName() + " " + join(cloned) + " "
            + (cloned instanceof String[]));
        long[] longs = {Long.MIN_VALUE};
        char[] chars = {'q'};
        System.out.println("primitive clones " + longs.clone()[0] + " " + chars.clone()[0] + " "
            + new boolean[] {true}.clone()[0] + " " + new double[] {0.5}.clone()[0] + " " + new int[0].clone().length);
    }

    static void covariance() {
        Object[] objects = new Integer[] {1, 2};
        Object anything = new String[0];
        Object primitive = new int[0];
        System.out.println("instanceof " + (objects instanceof Integer[]) + " " + (objects instanceof Number[]) + " "
            + (anything instanceof Object[]) + " " + (anything instanceof Comparable[]) + " "
            + (primitive instanceof Object[]) + " " + (primitive instanceof int[]) + " "
            + (anything instanceof Cloneable)
            + " " + (new int[0][] instanceof Object[]));
        try {
            objects[0] = "text";
            System.out.println("stored");
        } catch (ArrayStoreException e) {
            System.out.println("ArrayStoreException, array unchanged " + join(objects));
        }
    }

    static void copying() {
        int[] a = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
        System.arraycopy(a, 0, a, 2, 5);
        System.out.println("overlap forward " + join(a));
        int[] b = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
        System.arraycopy(b, 3, b, 1, 6);
        System.out.println("overlap backward " + join(b));
        Object[] source = {"a", "b", Integer.valueOf(3), "d"};
        String[] target = new String[4];
        try {
            System.arraycopy(source, 0, target, 0, 4);
        } catch (ArrayStoreException e) {
            System.out.println("ArrayStoreException after partial copy " + join(target));
        }
        int[] small = new int[3];
        Object[][] attempts = {
            {a, 0, small, 1, 3}, {a, -1, small, 0, 1}, {a, 0, small, 0, -1}, {a, 8, small, 0, 3},
            {a, 0, new long[3], 0, 1}, {a, 0, null, 0, 1}, {a, 0, "not an array", 0, 1}};
        StringBuilder results = new StringBuilder("arraycopy failures");
        for (Object[] t : attempts) {
            try {
                System.arraycopy(t[0], (Integer) t[1], t[2], (Integer) t[3], (Integer) t[4]);
                results.append(" none");
            } catch (IndexOutOfBoundsException e) {
                results.append(" IndexOutOfBounds");
            } catch (ArrayStoreException e) {
                results.append(" ArrayStore");
            } catch (NullPointerException e) {
                results.append(" NullPointer");
            } catch (IllegalArgumentException e) {
                // This machine's answer for a source or target that is not an array.
                results.append(" IllegalArgument");
            }
        }
        System.out.println(results + " " + join(small));
        System.arraycopy(a, 0, small, 0, 0);
        System.arraycopy(a, 10, small, 3, 0);
        System.out.println("empty copies at the ends " + join(small));
    }

    static void bounds() {
        int[] sizes = {0, 1, 5};
        int[] indexes = {-1, 0, 4, 5, Integer.MIN_VALUE};
        StringBuilder line = new StringBuilder("bounds");
        for (int size : sizes) {
            long[] array = new long[size];
            for (int index : indexes) {
                try {
                    array[index] = 7;
                    line.append(" ok");
                } catch (ArrayIndexOutOfBoundsException e) {
                    line.append(" out");
                }
            }
        }
        System.out.println(line);
        int total = 0;
        for (int v : new int[] {3, 4, 5}) {
            total += v;
        }
        System.out.println("for-each " + total + " " + new Object[7].length + " " + new byte[0].length);
    }

    // Arrays answer Object's methods through the machine's built-ins: type
    // text with dots, '@' and the identity hash in decimal; identity equality.
    static void objectMethods() {
        Object[] arrays = {new int[1], new String[0], new long[2][2], new Object[0], new char[0]};
        for (Object array : arrays) {
            String text = array.toString();
            String expected = array.getClass().getName().replace('/', '.') + "@" + System.identityHashCode(array);
            System.out.println(text.substring(0, text.indexOf('@')) + " " + text.equals(expected)
                               + " " + (array.hashCode() == System.identityHashCode(array))
                               + " " + array.equals(array) + " " + array.equals(arrays[0] == array ? arrays[1] : arrays[0]));
        }
        int[] numbers = {4, 5};
        Object copy = numbers.clone();
        System.out.println("clone through Object: " + join((int[]) copy) + " " + copy.equals(numbers));
        synchronized (numbers) {
            numbers.notify();
            numbers.notifyAll();
        }
        try {
            numbers.notify();
        } catch (IllegalMonitorStateException e) {
            System.out.println("notify without the monitor: IllegalMonitorStateException");
        }
    }

    public static void main(String[] args) {
        objectMethods();
        defaults();
        extremes();
        multi();
        cloning();
        covariance();
        copying();
        bounds();
    }
}
