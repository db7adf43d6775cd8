// Array work: a sieve of Eratosthenes, a quicksort of pseudo-random ints and
// an integer matrix product.
public class Arrays {
    static int sieve(int limit) {
        boolean[] composite = new boolean[limit + 1];
        int count = 0;
        for (int i = 2; i <= limit; i++) {
            if (!composite[i]) {
                count++;
                for (int j = i * 2; j <= limit; j += i) {
                    composite[j] = true;
                }
            }
        }
        return count;
    }

    static void quicksort(int[] a, int low, int high) {
        while (low < high) {
            int pivot = a[(low + high) >>> 1];
            int i = low, j = high;
            while (i <= j) {
                while (a[i] < pivot) {
                    i++;
                }
                while (a[j] > pivot) {
                    j--;
                }
                if (i <= j) {
                    int t = a[i];
                    a[i] = a[j];
                    a[j] = t;
                    i++;
                    j--;
                }
            }
            if (j - low < high - i) {
                quicksort(a, low, j);
                low = i;
            } else {
                quicksort(a, i, high);
                high = j;
            }
        }
    }

    static long sortChecksum(int size) {
        int[] a = new int[size];
        int x = 42;
        for (int i = 0; i < size; i++) {
            x = x * 1664525 + 1013904223;
            a[i] = x >> 8;
        }
        quicksort(a, 0, size - 1);
        long sum = 0;
        for (int i = 0; i < size; i++) {
            if (i > 0 && a[i - 1] > a[i]) {
                return -1;
            }
            sum = sum * 3 + a[i];
        }
        return sum;
    }

    static long matrix(int n) {
        int[][] a = new int[n][n];
        int[][] b = new int[n][n];
        for (int i = 0; i < n; i++) {
            for (int j = 0; j < n; j++) {
                a[i][j] = i * n + j;
                b[i][j] = i - j;
            }
        }
        long sum = 0;
        for (int i = 0; i < n; i++) {
            int[] row = a[i];
            for (int j = 0; j < n; j++) {
                int cell = 0;
                for (int k = 0; k < n; k++) {
                    cell += row[k] * b[k][j];
                }
                sum += cell;
            }
        }
        return sum;
    }

    public static void main(String[] args) {
        int scale = args.length > 0 ? Integer.parseInt(args[0]) : 1;
        long checksum = 0;
        for (int round = 0; round < 24 * scale; round++) {
            checksum = checksum * 31 + sieve(500000);
        }
        checksum = checksum * 31 + sortChecksum(1000000 * scale);
        checksum = checksum * 31 + matrix(200 * scale);
        System.out.println("arrays " + checksum);
    }
}
