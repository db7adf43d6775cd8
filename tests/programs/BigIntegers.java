import java.math.BigInteger;

/** java.math.BigInteger: arithmetic on large values, powers, primality, text and bytes, failures. */
public class BigIntegers {
    static final BigInteger MERSENNE_127 = BigInteger.ONE.shiftLeft(127).subtract(BigInteger.ONE);

    public static void main(String[] args) {
        arithmetic();
        division();
        powers();
        divisors();
        primality();
        text();
        bytes();
        bits();
        conversions();
        failures();
    }

    static BigInteger factorial(int n) {
        BigInteger product = BigInteger.ONE;
        for (int i = 2; i <= n; i++) {
            product = product.multiply(BigInteger.valueOf(i));
        }
        return product;
    }

    static void arithmetic() {
        BigInteger a = new BigInteger("123456789012345678901234567890123456789");
        BigInteger b = new BigInteger("-987654321098765432109876543210");
        System.out.println("a+b " + a.add(b));
        System.out.println("a-b " + a.subtract(b));
        System.out.println("b-a " + b.subtract(a));
        System.out.println("a*b " + a.multiply(b));
        System.out.println("b*b " + b.multiply(b));
        System.out.println("-a " + a.negate() + " abs " + b.abs() + " signum " + b.signum() + " " + a.signum()
                + " " + BigInteger.ZERO.signum());
        System.out.println("50! " + factorial(50));
        System.out.println("100!/98! " + factorial(100).divide(factorial(98)));
        System.out.println("2^200 " + BigInteger.valueOf(2).pow(200));
        System.out.println("(-3)^41 " + BigInteger.valueOf(-3).pow(41));
        System.out.println("M127 " + MERSENNE_127);
        System.out.println("M127^2 " + MERSENNE_127.multiply(MERSENNE_127));
        BigInteger maxLong = BigInteger.valueOf(Long.MAX_VALUE);
        BigInteger minLong = BigInteger.valueOf(Long.MIN_VALUE);
        System.out.println("max+1 " + maxLong.add(BigInteger.ONE) + " min-1 " + minLong.subtract(BigInteger.ONE));
        System.out.println("min*min " + minLong.multiply(minLong) + " min*-1 " + minLong.negate());
        BigInteger minInt = BigInteger.valueOf(Integer.MIN_VALUE);
        System.out.println("minInt*minInt " + minInt.multiply(minInt) + " -minInt " + minInt.negate());
        System.out.println("compare " + a.compareTo(b) + " " + b.compareTo(a) + " " + a.compareTo(new BigInteger(
                a.toString())) + " " + minLong.compareTo(minInt) + " " + maxLong.negate().compareTo(minLong));
        System.out.println("equals " + a.equals(new BigInteger(a.toString())) + " " + a.equals(b) + " "
                + BigInteger.TEN.equals(BigInteger.valueOf(10)) + " " + a.equals("x"));
        System.out.println("min/max " + a.min(b) + " " + a.max(b));
        System.out.println("hash " + a.hashCode() + " " + b.hashCode() + " " + minLong.hashCode() + " "
                + minInt.hashCode() + " " + BigInteger.valueOf(-5).hashCode() + " " + BigInteger.ZERO.hashCode());
    }

    static void division() {
        long[][] cases = {{7, 2}, {7, -2}, {-7, 2}, {-7, -2}, {Long.MIN_VALUE, 3}, {Long.MIN_VALUE, -1}};
        for (long[] c : cases) {
            BigInteger[] qr = BigInteger.valueOf(c[0]).divideAndRemainder(BigInteger.valueOf(c[1]));
            System.out.println(c[0] + " / " + c[1] + " = " + qr[0] + " rest " + qr[1] + ", mod "
                    + BigInteger.valueOf(c[0]).mod(BigInteger.valueOf(Math.abs(c[1]))));
        }
        BigInteger big = factorial(60).add(BigInteger.valueOf(12345));
        BigInteger divisor = MERSENNE_127.negate();
        BigInteger[] qr = big.divideAndRemainder(divisor);
        System.out.println("60!+12345 / -M127 = " + qr[0] + " rest " + qr[1]);
        System.out.println("check " + qr[0].multiply(divisor).add(qr[1]).equals(big));
        System.out.println("-(60!+12345) mod M127 = " + big.negate().mod(MERSENNE_127));
        System.out.println("small / big " + BigInteger.valueOf(-5).divide(MERSENNE_127) + " rest "
                + BigInteger.valueOf(-5).remainder(MERSENNE_127));
        System.out.println("M127 / M127 " + MERSENNE_127.divide(MERSENNE_127) + " rest "
                + MERSENNE_127.remainder(MERSENNE_127));
        System.out.println("2^300 / 2^299 " + BigInteger.ONE.shiftLeft(300).divide(BigInteger.ONE.shiftLeft(299)));
        BigInteger tens = BigInteger.TEN.pow(40);
        System.out.println("10^40-1 / 10^20+7 " + tens.subtract(BigInteger.ONE).divide(BigInteger.TEN.pow(20).add(
                BigInteger.valueOf(7))));
    }

    static void powers() {
        BigInteger m = BigInteger.valueOf(497);
        System.out.println("4^13 mod 497 " + BigInteger.valueOf(4).modPow(BigInteger.valueOf(13), m));
        System.out.println("(-4)^13 mod 497 " + BigInteger.valueOf(-4).modPow(BigInteger.valueOf(13), m));
        System.out.println("x^0 mod 497 " + BigInteger.valueOf(4).modPow(BigInteger.ZERO, m));
        System.out.println("x^0 mod 1 " + BigInteger.valueOf(4).modPow(BigInteger.ZERO, BigInteger.ONE));
        System.out.println("4^-1 mod 497 " + BigInteger.valueOf(4).modPow(BigInteger.valueOf(-1), m) + " inverse "
                + BigInteger.valueOf(4).modInverse(m));
        // An RSA round trip with the Mersenne primes 2^89 - 1 and 2^107 - 1.
        BigInteger p = BigInteger.ONE.shiftLeft(89).subtract(BigInteger.ONE);
        BigInteger q = BigInteger.ONE.shiftLeft(107).subtract(BigInteger.ONE);
        BigInteger n = p.multiply(q);
        BigInteger phi = p.subtract(BigInteger.ONE).multiply(q.subtract(BigInteger.ONE));
        BigInteger e = BigInteger.valueOf(65537);
        BigInteger d = e.modInverse(phi);
        BigInteger message = new BigInteger("31415926535897932384626433832795028841971");
        BigInteger cipher = message.modPow(e, n);
        System.out.println("n " + n);
        System.out.println("d " + d);
        System.out.println("cipher " + cipher);
        System.out.println("plain " + cipher.modPow(d, n));
        System.out.println("2^(M127-1) mod M127 " + BigInteger.valueOf(2).modPow(MERSENNE_127.subtract(
                BigInteger.ONE), MERSENNE_127));
        System.out.println("3^1000 mod 10^30 " + BigInteger.valueOf(3).modPow(BigInteger.valueOf(1000),
                BigInteger.TEN.pow(30)));
    }

    static void divisors() {
        System.out.println("gcd " + factorial(30).gcd(BigInteger.valueOf(2).pow(40)));
        System.out.println("gcd " + BigInteger.valueOf(-48).gcd(BigInteger.valueOf(180)));
        System.out.println("gcd " + BigInteger.ZERO.gcd(BigInteger.ZERO) + " " + BigInteger.ZERO.gcd(
                BigInteger.valueOf(-7)));
        BigInteger fib80 = new BigInteger("23416728348467685");
        BigInteger fib79 = new BigInteger("14472334024676221");
        System.out.println("gcd fibonacci " + fib80.gcd(fib79));
        BigInteger x = MERSENNE_127.multiply(BigInteger.valueOf(1000003));
        BigInteger y = MERSENNE_127.multiply(BigInteger.valueOf(999983)).negate();
        System.out.println("gcd " + x.gcd(y));
    }

    static void primality() {
        String[] primes = {"2", "3", "251", "257", "65537", "2147483647", "2305843009213693951",
            "618970019642690137449562111", "162259276829213363391578010288127", MERSENNE_127.toString(),
            BigInteger.ONE.shiftLeft(521).subtract(BigInteger.ONE).toString(), "-7"};
        for (String text : primes) {
            BigInteger value = new BigInteger(text);
            System.out.println(text.length() > 20 ? value.bitLength() + "-bit prime " + value.isProbablePrime(100)
                    : text + " " + value.isProbablePrime(50) + " " + value.isProbablePrime(100));
        }
        String[] composites = {"0", "1", "4", "253", "561", "41041", "3215031751", "147573952589676412927",
            "340282366920938463463374607431768211457", "-9"};
        for (String text : composites) {
            BigInteger value = new BigInteger(text);
            System.out.println(text + " " + value.isProbablePrime(100));
        }
        BigInteger product = MERSENNE_127.multiply(BigInteger.ONE.shiftLeft(89).subtract(BigInteger.ONE));
        System.out.println("product of primes " + product.isProbablePrime(100) + " certainty 0 "
                + product.isProbablePrime(0));
        System.out.println("next " + BigInteger.ZERO.nextProbablePrime() + " " + BigInteger.valueOf(1000)
                .nextProbablePrime() + " " + BigInteger.ONE.shiftLeft(64).nextProbablePrime());
    }

    static void text() {
        BigInteger value = factorial(40).negate();
        int[] radixes = {2, 3, 7, 8, 10, 16, 36};
        for (int radix : radixes) {
            String digits = value.toString(radix);
            System.out.println(radix + ": " + digits + " " + new BigInteger(digits, radix).equals(value));
        }
        System.out.println("radix 99 " + BigInteger.valueOf(255).toString(99));
        System.out.println(new BigInteger("+000123") + " " + new BigInteger("-0") + " " + new BigInteger("0000")
                + " " + new BigInteger("-ff", 16) + " " + new BigInteger("ZZZZZZZZZZZZZZZZ", 36));
        System.out.println(new BigInteger("0000000000000000000000000000000000000000000012345678901234567890"));
        System.out.println(new BigInteger("10000000001", 10) + " "
                + new BigInteger("11111111111111111111111111111111111111111111111111", 2));
    }

    static void bytes() {
        BigInteger[] values = {BigInteger.ZERO, BigInteger.valueOf(127), BigInteger.valueOf(128),
            BigInteger.valueOf(-128), BigInteger.valueOf(-129), MERSENNE_127, MERSENNE_127.negate(),
            BigInteger.ONE.shiftLeft(64).negate()};
        for (BigInteger value : values) {
            byte[] bytes = value.toByteArray();
            StringBuilder hex = new StringBuilder();
            for (byte b : bytes) {
                hex.append(Integer.toHexString(b & 0xff)).append(' ');
            }
            System.out.println(value + ": " + hex + new BigInteger(bytes).equals(value));
        }
        byte[] magnitude = {(byte) 0xff, (byte) 0xfe, 0, 1};
        System.out.println(new BigInteger(1, magnitude) + " " + new BigInteger(-1, magnitude) + " "
                + new BigInteger(0, new byte[] {0, 0}) + " " + new BigInteger(new byte[] {(byte) 0x80, 0}));
    }

    static void bits() {
        BigInteger value = new BigInteger("-123456789012345678901234567890");
        System.out.println("shifts " + value.shiftLeft(70) + " " + value.shiftRight(70) + " " + value.shiftRight(3)
                + " " + value.shiftLeft(-3) + " " + value.shiftRight(200) + " " + MERSENNE_127.shiftRight(200));
        System.out.println("bitLength " + value.bitLength() + " " + MERSENNE_127.bitLength() + " "
                + BigInteger.valueOf(-1).bitLength() + " " + BigInteger.valueOf(Integer.MIN_VALUE).bitLength() + " "
                + BigInteger.ONE.shiftLeft(64).negate().bitLength());
        System.out.println("lowest " + value.getLowestSetBit() + " " + BigInteger.ONE.shiftLeft(100)
                .getLowestSetBit() + " " + BigInteger.ZERO.getLowestSetBit());
        System.out.println("testBit " + value.testBit(0) + " " + value.testBit(1) + " " + value.testBit(500) + " "
                + MERSENNE_127.testBit(126) + " " + MERSENNE_127.testBit(127));
    }

    // Doubles and floats as their bits: the machine prints their text its own way.
    static String bits(double value) {
        return Long.toHexString(Double.doubleToLongBits(value));
    }

    static String bits(float value) {
        return Integer.toHexString(Float.floatToIntBits(value));
    }

    static void conversions() {
        BigInteger big = MERSENNE_127.multiply(BigInteger.valueOf(-3));
        System.out.println("intValue " + big.intValue() + " longValue " + big.longValue());
        System.out.println("doubleValue " + bits(big.doubleValue()) + " " + bits(factorial(25).doubleValue()) + " "
                + bits(factorial(200).doubleValue()) + " " + bits(BigInteger.TEN.pow(400).negate().doubleValue()) + " "
                + bits(BigInteger.valueOf(Long.MAX_VALUE).doubleValue()) + " "
                + bits(BigInteger.ONE.shiftLeft(64).add(BigInteger.ONE.shiftLeft(11)).doubleValue()) + " "
                + bits(BigInteger.ONE.shiftLeft(64).add(BigInteger.ONE.shiftLeft(11)).add(BigInteger.ONE)
                        .doubleValue()));
        System.out.println("floatValue " + bits(big.floatValue()) + " " + bits(BigInteger.valueOf(16777217)
                .floatValue()) + " " + bits(MERSENNE_127.floatValue()) + " " + bits(factorial(40).floatValue()));
        System.out.println("exact " + BigInteger.valueOf(Integer.MIN_VALUE).intValueExact() + " "
                + BigInteger.valueOf(Long.MIN_VALUE).longValueExact());
    }

    interface Action {
        Object run();
    }

    static void attempt(String what, Action action) {
        try {
            System.out.println(what + " " + action.run());
        } catch (ArithmeticException e) {
            System.out.println(what + " ArithmeticException: " + e.getMessage());
        } catch (NumberFormatException e) {
            System.out.println(what + " NumberFormatException: " + e.getMessage());
        }
    }

    static void failures() {
        attempt("divide", new Action() {
            public Object run() {
                return MERSENNE_127.divide(BigInteger.ZERO);
            }
        });
        attempt("small divide", new Action() {
            public Object run() {
                return BigInteger.ONE.divideAndRemainder(BigInteger.ZERO)[0];
            }
        });
        attempt("remainder", new Action() {
            public Object run() {
                return MERSENNE_127.remainder(BigInteger.ZERO);
            }
        });
        attempt("mod", new Action() {
            public Object run() {
                return MERSENNE_127.mod(BigInteger.valueOf(-3));
            }
        });
        attempt("modPow", new Action() {
            public Object run() {
                return BigInteger.TEN.modPow(BigInteger.ONE, BigInteger.ZERO);
            }
        });
        attempt("modInverse", new Action() {
            public Object run() {
                return BigInteger.valueOf(6).modInverse(BigInteger.valueOf(9));
            }
        });
        attempt("pow", new Action() {
            public Object run() {
                return BigInteger.TEN.pow(-1);
            }
        });
        attempt("intValueExact", new Action() {
            public Object run() {
                return MERSENNE_127.intValueExact();
            }
        });
        attempt("next", new Action() {
            public Object run() {
                return BigInteger.valueOf(-5).nextProbablePrime();
            }
        });
        String[][] texts = {{"", "10"}, {"-", "10"}, {"+", "10"}, {"12a4", "10"}, {"12a4", "16"}, {"1-2", "10"},
            {"--1", "10"}, {"+-1", "10"}, {" 12", "10"}, {"123456789012g", "16"}, {"1", "37"}, {"1", "1"}};
        for (final String[] text : texts) {
            attempt("parse \"" + text[0] + "\" radix " + text[1], new Action() {
                public Object run() {
                    return new BigInteger(text[0], Integer.parseInt(text[1]));
                }
            });
        }
        attempt("bytes", new Action() {
            public Object run() {
                return new BigInteger(new byte[0]);
            }
        });
        attempt("signum", new Action() {
            public Object run() {
                return new BigInteger(2, new byte[] {1});
            }
        });
        attempt("mismatch", new Action() {
            public Object run() {
                return new BigInteger(0, new byte[] {1});
            }
        });
    }
}
