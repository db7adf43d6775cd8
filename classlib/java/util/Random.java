package java.util;

/**
 * Pseudo-random numbers from a 48-bit linear congruential generator: the
 * same seed gives the same sequence as the JDK's Random.
 */
public class Random implements java.io.Serializable {
    private static final long MULTIPLIER = 0x5deece66dL;
    private static final long ADDEND = 0xbL;
    private static final long MASK = (1L << 48) - 1;
    private static final double DOUBLE_UNIT = 0x1.0p-53;
    private static final float FLOAT_UNIT = 0x1.0p-24f;

    private static long seedUniquifier = 8682522807148012L;

    private long seed;
    private double nextNextGaussian;
    private boolean haveNextNextGaussian;

    /** A seed that differs from one generator to the next and from run to run. */
    public Random() {
        this(nextSeedUniquifier() ^ System.nanoTime());
    }

    public Random(long seed) {
        setSeed(seed);
    }

    private static synchronized long nextSeedUniquifier() {
        seedUniquifier *= 1181783497276652981L;
        return seedUniquifier;
    }

    public synchronized void setSeed(long seed) {
        this.seed = (seed ^ MULTIPLIER) & MASK;
        haveNextNextGaussian = false;
    }

    /** The next bits (at most 32) of the sequence. */
    protected synchronized int next(int bits) {
        seed = seed * MULTIPLIER + ADDEND & MASK;
        return (int) (seed >>> (48 - bits));
    }

    public void nextBytes(byte[] bytes) {
        for (int i = 0; i < bytes.length;) {
            for (int random = nextInt(), n = Math.min(bytes.length - i, 4); n-- > 0; random >>= 8) {
                bytes[i++] = (byte) random;
            }
        }
    }

    public int nextInt() {
        return next(32);
    }

    /** A uniform value in [0, bound). */
    public int nextInt(int bound) {
        if (bound <= 0) {
            throw new IllegalArgumentException("bound must be positive");
        }
        int random = next(31);
        int mask = bound - 1;
        if ((bound & mask) == 0) {
            return (int) (bound * (long) random >> 31);
        }
        // Values from the incomplete last interval of the 31-bit range are drawn again.
        for (int u = random; u - (random = u % bound) + mask < 0; u = next(31)) {
        }
        return random;
    }

    public long nextLong() {
        return ((long) next(32) << 32) + next(32);
    }

    public boolean nextBoolean() {
        return next(1) != 0;
    }

    public float nextFloat() {
        return next(24) * FLOAT_UNIT;
    }

    public double nextDouble() {
        return (((long) next(26) << 27) + next(27)) * DOUBLE_UNIT;
    }

    /** Normally distributed with mean 0 and deviation 1, by the polar method, two at a time. */
    public synchronized double nextGaussian() {
        if (haveNextNextGaussian) {
            haveNextNextGaussian = false;
            return nextNextGaussian;
        }
        double v1;
        double v2;
        double s;
        do {
            v1 = 2 * nextDouble() - 1;
            v2 = 2 * nextDouble() - 1;
            s = v1 * v1 + v2 * v2;
        } while (s >= 1 || s == 0);
        double multiplier = Math.sqrt(-2 * Math.log(s) / s);
        nextNextGaussian = v2 * multiplier;
        haveNextNextGaussian = true;
        return v1 * multiplier;
    }
}
