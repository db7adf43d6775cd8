// Integer arithmetic in tight loops: Collatz sequence lengths (int and long
// division, shifts, branches) and a long-multiplication hash mix.
public class Numeric {
    static int collatzLength(long n) {
        int steps = 0;
        while (n != 1) {
            n = (n & 1) == 0 ? n >> 1 : 3 * n + 1;
            steps++;
        }
        return steps;
    }

    static long mix(int rounds) {
        long h = 0x9e3779b97f4a7c15L;
        int x = 1;
        for (int i = 0; i < rounds; i++) {
            x = x * 1103515245 + 12345;
            h ^= x;
            h *= 0xff51afd7ed558ccdL;
            h ^= h >>> 33;
            h += i % 7 - i / 13;
        }
        return h;
    }

    public static void main(String[] args) {
        int scale = args.length > 0 ? Integer.parseInt(args[0]) : 1;
        long checksum = 0;
        int longest = 0;
        for (int i = 1; i <= 300000 * scale; i++) {
            int length = collatzLength(i);
            checksum += length;
            if (length > longest) {
                longest = length;
            }
        }
        checksum = checksum * 31 + longest;
        checksum ^= mix(18000000 * scale);
        System.out.println("numeric " + checksum);
    }
}
