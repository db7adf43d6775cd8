// Calls of the Math functions that round and take remainders (round, rint,
// floor, pow, IEEEremainder) and the float remainder operator, on arguments
// whose results are exact, so the checksum is the same on every correct
// machine. No argument is a half or lies beyond the range of the result.
public class MathCalls {
    public static void main(String[] args) {
        int scale = args.length > 0 ? Integer.parseInt(args[0]) : 1;
        long sum = 0;
        for (int i = 0; i < 1000000 * scale; i++) {
            // A whole number in [-1000, 1000] plus about -0.45, -0.15, 0.15 or 0.45.
            double x = (i % 2001 - 1000) + 0.3 * ((i & 3) - 1.5);
            float f = (float) x;
            sum += Math.round(x);
            sum += Math.round(f);
            sum += (long) Math.rint(x);
            sum += (long) Math.floor(x);
            sum += (long) Math.pow(i & 15, 3);
            sum += (long) Math.IEEEremainder(i, 7.0);
            sum += (long) (f % 3.0f);
        }
        System.out.println("math " + sum);
    }
}
