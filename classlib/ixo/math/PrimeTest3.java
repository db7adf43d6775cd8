package ixo.math;

/**
 * The primality natives of java.math.BigInteger: trial division by the
 * primes below 256 and Miller-Rabin rounds, both taking their small primes
 * from the small-value cache. The class name is the one whose hash the
 * natives' keys carry.
 */
public final class PrimeTest3 {
    private PrimeTest3() {
    }
}
