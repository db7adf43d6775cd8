/**
 * log10, expm1 and hypot within 1 ulp of the exact value, and sinh, cosh and
 * tanh within 2.5 ulps, as Java asks; all of them semi-monotonic. The tables
 * hold the arguments' bits and the exact value as hi + lo (hi the correctly
 * rounded double), written by math_bounds_table.py at 200 bits: within 1 ulp
 * means hi or its neighbour on the side of lo. The sweeps step over
 * consecutive doubles around the points where the functions change method.
 */
public class MathBounds {
    static final int LOG10 = 0;
    static final int EXPM1 = 1;
    static final int TANH = 2;
    static final int SINH = 3;
    static final int COSH = 4;
    static final int HYPOT = 5;
    static final String[] NAMES = {"log10", "expm1", "tanh", "sinh", "cosh", "hypot"};

    public static void main(String[] args) {
        check(LOG10, LOG10_TABLE, 1.0);
        check(EXPM1, EXPM1_TABLE, 1.0);
        check(TANH, TANH_TABLE, 2.5);
        check(SINH, SINH_TABLE, 2.5);
        check(COSH, COSH_TABLE, 2.5);
        check(HYPOT, HYPOT_TABLE, 1.0);
        powersOfTen();
        sweeps();
        special();
    }

    static double apply(int function, double x, double y) {
        switch (function) {
            case LOG10:
                return Math.log10(x);
            case EXPM1:
                return Math.expm1(x);
            case TANH:
                return Math.tanh(x);
            case SINH:
                return Math.sinh(x);
            case COSH:
                return Math.cosh(x);
            default:
                return Math.hypot(x, y);
        }
    }

    static double value(long bits) {
        return Double.longBitsToDouble(bits);
    }

    static String hex(double value) {
        return Long.toHexString(Double.doubleToLongBits(value));
    }

    /** Each row's result within the bound (1 or 2.5 ulps) of the row's exact value. */
    static void check(int function, long[][] table, double bound) {
        int within = 0;
        for (long[] row : table) {
            int n = row.length;
            double x = value(row[0]);
            double result = apply(function, x, n == 4 ? value(row[1]) : 0.0);
            double hi = value(row[n - 2]);
            double lo = value(row[n - 1]);
            if (bound == 1.0 ? neighbours(result, hi, lo) : error(result, hi, lo) <= bound) {
                within++;
            } else {
                String arguments = hex(x) + (n == 4 ? ", " + hex(value(row[1])) : "");
                System.out.println(NAMES[function] + "(" + arguments + ") = " + hex(result) + ", exact "
                        + hex(hi) + " + " + hex(lo));
            }
        }
        System.out.println(NAMES[function] + ": " + within + " of " + table.length + " within " + bound + " ulp");
    }

    /** Whether result is one of the two doubles around hi + lo (hi itself where lo is 0). */
    static boolean neighbours(double result, double hi, double lo) {
        if (result == hi || Double.isNaN(hi)) {
            return result == hi || Double.isNaN(result);
        }
        return lo > 0 ? result == Math.nextUp(hi) : lo < 0 && result == Math.nextDown(hi);
    }

    /** |result - (hi + lo)| in ulps of hi + lo. */
    static double error(double result, double hi, double lo) {
        if (Double.isInfinite(hi)) {
            return result == hi ? 0.0 : Double.POSITIVE_INFINITY;
        }
        double ulp = Math.ulp(hi);
        boolean belowPowerOfTwo = (Double.doubleToLongBits(hi) & 0x000fffffffffffffL) == 0 && lo * hi < 0;
        if (belowPowerOfTwo) {
            ulp /= 2;
        }
        return Math.abs((result - hi) - lo) / ulp;
    }

    /** n for the double nearest to 10^n, over the normal doubles. */
    static void powersOfTen() {
        int exact = 0;
        for (int n = -307; n <= 308; n++) {
            double power = Double.parseDouble("1e" + n);
            if (Math.log10(power) == n) {
                exact++;
            } else {
                System.out.println("log10(1e" + n + ") = " + hex(Math.log10(power)));
            }
        }
        System.out.println("log10 of 1e-307 .. 1e308: " + exact + " whole");
    }

    static void sweeps() {
        double ln2 = 0.6931471805599453;
        sweep(TANH, 0x3fefffffffffff00L, 0, 4095, 1.0);
        sweep(TANH, 0x3fd62e42fefa39efL, 1000, 1000, 1.0); // 2x crosses ln 2 / 2
        sweep(TANH, 0x3e30000000000000L, 1000, 1000, 1.0); // 2^-28
        sweep(TANH, 0x4033000000000000L, 1000, 1000, 1.0); // 19, where the result reaches 1
        sweep(EXPM1, Double.doubleToLongBits(ln2 / 2), 1000, 1000, 1.0);
        sweep(EXPM1, Double.doubleToLongBits(-ln2 / 2), 1000, 1000, 1.0);
        sweep(EXPM1, Double.doubleToLongBits(1.5 * ln2), 1000, 1000, 1.0);
        sweep(EXPM1, 0x3c90000000000000L, 1000, 1000, 1.0); // 2^-54
        sweep(EXPM1, 0x4046800000000000L, 1000, 1000, 1.0); // 45
        sweep(EXPM1, 0xc046800000000000L, 1000, 1000, 1.0); // -45
        sweep(SINH, Double.doubleToLongBits(ln2 / 2), 1000, 1000, 1.0);
        sweep(SINH, 0x4036000000000000L, 1000, 1000, 1.0); // 22
        sweep(COSH, Double.doubleToLongBits(ln2 / 2), 1000, 1000, 1.0);
        sweep(COSH, 0x3e50000000000000L, 1000, 1000, 1.0); // 2^-26, where the result leaves 1
        sweep(COSH, 0x4036000000000000L, 1000, 1000, 1.0); // 22
        sweep(LOG10, 0x402309ca51666368L, 1000, 1000, 1.0);
        sweep(LOG10, 0x3ff6a09e667f3bcdL, 1000, 1000, 1.0); // sqrt(2)
        sweep(LOG10, 0x3ff0000000000000L, 1000, 1000, 1.0);
        sweep(LOG10, 0x0000000000000400L, 1000, 1000, 1.0); // subnormals
        sweep(HYPOT, 0x3ff0000000000000L, 1000, 1000, 0x1p-54); // the smaller stops counting
        sweep(HYPOT, 0x5c20000000000000L, 1000, 1000, 0x1p449); // 2^451, where the scaling starts
        sweep(HYPOT, 0x23d0000000000000L, 1000, 1000, 0x1p-451); // 2^-450
    }

    /**
     * Whether the results over the doubles from before doubles below the
     * argument to after doubles above it never go down (cosh below 0: never
     * up); hypot's second argument is y.
     */
    static void sweep(int function, long centre, int before, int after, double y) {
        double x = value(centre - before);
        double previous = apply(function, x, y);
        boolean descending = function == COSH && x < 0;
        String fault = "semi-monotonic";
        for (int i = 1; i <= before + after; i++) {
            x = Math.nextUp(x);
            double result = apply(function, x, y);
            if (descending ? result > previous : result < previous) {
                fault = "steps back at " + hex(x) + ": " + hex(previous) + " then " + hex(result);
                break;
            }
            previous = result;
        }
        System.out.println(NAMES[function] + " around " + Long.toHexString(centre) + ": " + fault);
    }

    static void special() {
        double inf = Double.POSITIVE_INFINITY;
        double[] arguments = {Double.NaN, inf, -inf, 0.0, -0.0};
        for (int function = LOG10; function <= COSH; function++) {
            StringBuilder line = new StringBuilder(NAMES[function]).append(':');
            for (double x : arguments) {
                line.append(' ').append(hex(apply(function, x, 0.0)));
            }
            System.out.println(line);
        }
        System.out.println("hypot: " + hex(Math.hypot(inf, Double.NaN)) + " " + hex(Math.hypot(Double.NaN, -inf)) + " "
                + hex(Math.hypot(Double.NaN, 1.0)) + " " + hex(Math.hypot(-0.0, 0.0)) + " "
                + hex(Math.hypot(-3.0, -4.0)) + "; log10(-1): " + hex(Math.log10(-1.0)));
    }

    // Tables written by math_bounds_table.py
    static final long[][] LOG10_TABLE = {
        {0x402309ca51666368L, 0x3fef50aa66bf9481L, 0x3c78be8e3f5c7813L},
        {0x3fe33c27627ef78cL, 0xbfcc4ba3adbea850L, 0x3c4bc6b9c47e35dcL},
        {0x3fd47fc568392c71L, 0xbfdfa4fcde2984ccL, 0x3c71a211c67dfb7cL},
        {0x3fd5f7641a1e54e3L, 0xbfddb9159c01c075L, 0x3c745f2cf0109815L},
        {0x400921870bafa8cdL, 0x3fdfd0cd18393aedL, 0xbc7bfe8bbd9b8683L},
        {0x3fc19f1192ddf22bL, 0xbfeb8eb56f25a76fL, 0xbc8d5237839b50f0L},
        {0x400823d9fcf24367L, 0x3fdeb28de4f3bf5dL, 0x3c7800c5ca0053daL},
        {0x3f2609fd6cb9c677L, 0xc00e31cd6ae47cebL, 0xbca6997b317a613cL},
        {0x4180481c552a7ea4L, 0x401e22210bcb61bdL, 0x3cb5e4be2f4a93f7L},
        {0x0af28aa41fd65ed6L, 0xc06fe6b37c5665cfL, 0xbd05bf786e7b6a0aL},
        {0x74e796ba2f5b5f12L, 0x406fe483013a44a6L, 0x3d0574bdcf2f9cebL},
        {0x46848bde0f8ed2e2L, 0x403fb77ddf11e7a7L, 0x3cd5742db6578a9bL},
        {0x32d6c7c29f3f9090L, 0xc04f880bc6ab63bbL, 0xbce53479ff3561f4L},
        {0x25bf499854ebafaeL, 0xc05f890bd6aafc74L, 0xbcf4ca5e1fc12bfbL},
        {0x2577c88adf75baa6L, 0xc05fddbb6ddf0d42L, 0xbcf496cf1b3a24e4L},
        {0x32e35034121ceb37L, 0xc04f6ab1332e94c5L, 0xbce492cbc5f1877dL},
        {0x4d332817bb82d391L, 0x404ff2c267f7cecbL, 0x3ce4927a50736b9aL},
        {0x5a71bd8996c75a95L, 0x405feb9eb281b76eL, 0x3cf491a75275920cL},
        {0x3ffadc0b1ab39a1cL, 0x3fcccc19c8e4d4cbL, 0xbc585c920eb61580L},
        {0x3fe8c5b68ef3269dL, 0xbfbc76831ba7b59bL, 0xbc21ed61f324b851L},
        {0x3ffbabafa527edbcL, 0x3fce737c7b646f57L, 0x3c64316604f4ff50L},
        {0x0000000000000002L, 0xc07430153d3b1b95L, 0xbd198ce33d61b438L},
        {0x0000000000000003L, 0xc0742d43f829af7eL, 0xbd19ab882c402d0eL},
        {0x0000000000000004L, 0xc0742b443866f3b7L, 0x3cf9893786c3fc7fL},
        {0x0000000000005a81L, 0xc073ef0f990897dfL, 0xbd189b1822c28c61L},
        {0x0000000000005a82L, 0xc073ef0f8560fa10L, 0x3d0888a0a5cb03d6L},
        {0x0000000000005a83L, 0xc073ef0f71b993d8L, 0x3d0c81b1723a3b3aL},
        {0x0016a09e667f3bccL, 0xc0733808c48d1653L, 0x3d130665a90b3729L},
        {0x0016a09e667f3bcdL, 0xc0733808c48d1653L, 0x3d131a0d10a6e27dL},
        {0x0016a09e667f3bceL, 0xc0733808c48d1653L, 0x3d132db478428dd1L},
        {0x3f56a09e667f3bccL, 0xc006e0d6efbd60dfL, 0x3c94947ef82f63baL},
        {0x3f56a09e667f3bcdL, 0xc006e0d6efbd60dfL, 0x3ca41df349ed5bf9L},
        {0x3f56a09e667f3bceL, 0xc006e0d6efbd60dfL, 0x3cadf1a717c30614L},
        {0x3fe6a09e667f3bccL, 0xbfc34413509f7a00L, 0xbc658b4afc141bbdL},
        {0x3fe6a09e667f3bcdL, 0xbfc34413509f79feL, 0x3c4ebfc7851a1808L},
        {0x3fe6a09e667f3bceL, 0xbfc34413509f79fbL, 0xbc6b14d1415ed846L},
        {0x3ff6a09e667f3bccL, 0x3fc34413509f79feL, 0xbc6c025266795b05L},
        {0x3ff6a09e667f3bcdL, 0x3fc34413509f7a00L, 0x3c238ea76e146b9eL},
        {0x3ff6a09e667f3bceL, 0x3fc34413509f7a02L, 0x3c6e7427543be872L},
        {0x4006a09e667f3bccL, 0x3fdce61cf8ef36feL, 0xbc713cace86f4d27L},
        {0x4006a09e667f3bcdL, 0x3fdce61cf8ef36ffL, 0xbc44f873ce0fe239L},
        {0x4006a09e667f3bceL, 0x3fdce61cf8ef3700L, 0x3c67fd1fe9d6a92aL},
        {0x4336a09e667f3bccL, 0x402f9bafb045a426L, 0x3cc04f40aff3d729L},
        {0x4336a09e667f3bcdL, 0x402f9bafb045a426L, 0x3cc2c42da36941b0L},
        {0x4336a09e667f3bceL, 0x402f9bafb045a426L, 0x3cc5391a96deac37L},
        {0x7fe6a09e667f3bccL, 0x407341aace356610L, 0xbd133e351e922228L},
        {0x7fe6a09e667f3bcdL, 0x407341aace356610L, 0xbd132a8db6f676d3L},
        {0x7fe6a09e667f3bceL, 0x407341aace356610L, 0xbd1316e64f5acb7fL},
        {0x3feffffffffffffdL, 0xbca4d89c4fdd2bccL, 0x3947f6eaea685e8dL},
        {0x3feffffffffffffeL, 0xbc9bcb7b1526e50fL, 0xb91102841e8d1e21L},
        {0x3fefffffffffffffL, 0xbc8bcb7b1526e50fL, 0x39278ada0d839d88L},
        {0x3ff0000000000000L, 0x0000000000000000L, 0x0000000000000000L},
        {0x3ff0000000000001L, 0x3c9bcb7b1526e50dL, 0x393512b4b307b350L},
        {0x3ff0000000000002L, 0x3cabcb7b1526e50cL, 0x394d7bbe88b9e93aL},
        {0x3ff0000000000003L, 0x3cb4d89c4fdd2bc9L, 0xb9539469b92ee8a1L},
        {0x1a6fffffffffffffL, 0xc06693c6a27ae2f7L, 0x3cfd5be5ba84585fL},
        {0x1a70000000000000L, 0xc06693c6a27ae2f7L, 0x3cfd937cb0aea629L},
        {0x1a70000000000001L, 0xc06693c6a27ae2f7L, 0x3cfe02aa9d0341bdL},
        {0x5f2fffffffffffffL, 0x4062d07adcbbbd23L, 0xbccc3ea1a0896cb5L},
        {0x5f30000000000000L, 0x4062d07adcbbbd23L, 0xbcca81e9ef36fe64L},
        {0x5f30000000000001L, 0x4062d07adcbbbd23L, 0xbcc7087a8c9221c3L},
        {0x00000000000007e8L, 0xc07400000511df19L, 0xbd1e401d76ddcbd6L},
        {0x000012688b70e62bL, 0xc073600000000000L, 0xbcd7e6c79a506cedL},
        {0x01a56e1fc2f8f359L, 0xc072c00000000000L, 0x3c69183449324080L},
        {0x3fb999999999999aL, 0xbff0000000000000L, 0x3c7bcb7b1526e50eL},
        {0x4024000000000000L, 0x3ff0000000000000L, 0x0000000000000000L},
        {0x4480f0cf064dd592L, 0x4036000000000000L, 0x0000000000000000L},
        {0x44b52d02c7e14af6L, 0x4037000000000000L, 0xbc85004e26d29c51L},
        {0x7fe1ccf385ebc8a0L, 0x4073400000000000L, 0x3c55fd3bedfeb01bL},
        {0x0000000000000001L, 0xc07434e6420f4374L, 0x3cfa0fae8e2e61beL},
        {0x000fffffffffffffL, 0xc0733a7146f72a42L, 0x3ce7f0d3c216fb7aL},
        {0x0010000000000000L, 0xc0733a7146f72a42L, 0x3ce8cf2f9ac032a2L},
        {0x7fefffffffffffffL, 0x40734413509f79ffL, 0xbcea4b4b95e998b5L},
    };
    static final long[][] EXPM1_TABLE = {
        {0x3faa3c66023714a0L, 0x3faaeb74f0f110aaL, 0xbc181c9baa5b8506L},
        {0x3f9e6909d9a4efc0L, 0x3f9eddca2990d393L, 0x3bfd76c31fbbe012L},
        {0x3fba0567f3165a20L, 0x3fbb63b934110845L, 0xbc26258ffceefc89L},
        {0x3fb9c1c72b4db190L, 0x3fbb18e601adb1f5L, 0xbc27a4e0828c49e3L},
        {0x3fc56e520c5368fcL, 0x3fc754591e2bc1d3L, 0xbc430aabbdd09099L},
        {0x3fb9fdfd61d8b958L, 0x3fbb5b83a05f4de5L, 0xbc39b72878856ab3L},
        {0xbfb968d03d0f0148L, 0xbfb8306a24ce468bL, 0xbc4c9a4e2e9ddbb0L},
        {0xbfaad0573b61a380L, 0xbfaa1fb1486a4c55L, 0xbc3ceace49a09a9bL},
        {0xbfabfa193c5c2e30L, 0xbfab39efe6e85697L, 0xbc3fa4e8b827af5dL},
        {0xbfbf29410d7262e8L, 0xbfbd56dc0d44c2c2L, 0xbc508923f688bafcL},
        {0xbfbf9f760b514ee0L, 0xbfbdbf6cc8ef116aL, 0xbc52f80c1880d823L},
        {0xbfdf729d6b14b082L, 0xbfd8d879e8d20b00L, 0xbc73e6bab95a38e4L},
        {0xbf7be3c67ccdf500L, 0xbf7bcb85e207259cL, 0xbc14d2325860c383L},
        {0xbfdfdde89c2394d4L, 0xbfd919e7164f642aL, 0xbc74d5b4b2fb29a0L},
        {0x3fb66fd4dd7d3c70L, 0x3fb7730e0fa2d1d3L, 0xbc55b33679def367L},
        {0xbfdeb7cbc5c00cb0L, 0xbfd8658755c3b8ccL, 0xbc765b8fb40cd8f8L},
        {0x3fd62e42fefa39eeL, 0x3fda827999fcef31L, 0xbc7cdf2a2196f388L},
        {0x3fd62e42fefa39efL, 0x3fda827999fcef32L, 0xbc42e5843cd022b5L},
        {0x3fd62e42fefa39f0L, 0x3fda827999fcef33L, 0x3c7825c91262eadcL},
        {0xbfd62e42fefa39eeL, 0xbfd2bec333018866L, 0xbc3053b3dfe1791bL},
        {0xbfd62e42fefa39efL, 0xbfd2bec333018867L, 0x3c71b987f50370d5L},
        {0xbfd62e42fefa39f0L, 0xbfd2bec333018867L, 0xbc7b87b4d7fb06c4L},
        {0x3ff0a2b23f3bab72L, 0x3ffd413cccfe7795L, 0x3c83472f04d469c4L},
        {0x3ff0a2b23f3bab73L, 0x3ffd413cccfe7798L, 0xbc55775499becc39L},
        {0x3ff0a2b23f3bab74L, 0x3ffd413cccfe779bL, 0xbc88a5042b441cbcL},
        {0xbff0a2b23f3bab72L, 0xbfe4afb0ccc06219L, 0x3c81b9e60bb30e77L},
        {0xbff0a2b23f3bab73L, 0xbfe4afb0ccc06219L, 0xbc8b8756c14b6924L},
        {0xbff0a2b23f3bab74L, 0xbfe4afb0ccc0621aL, 0xbc7191271c93c17aL},
        {0x3ffbb9d3beb8c86aL, 0x4012a09e667f3bcbL, 0x3ca13e30e396b10fL},
        {0x3ffbb9d3beb8c86bL, 0x4012a09e667f3bcdL, 0xbcbcde6df437b849L},
        {0x3ffbb9d3beb8c86cL, 0x4012a09e667f3bceL, 0xbc82dfa2d1d648a1L},
        {0xbffbb9d3beb8c86aL, 0xbfea57d86660310dL, 0x3c8fe99fd9b3f7b5L},
        {0xbffbb9d3beb8c86bL, 0xbfea57d86660310dL, 0x3c729202e66977cfL},
        {0xbffbb9d3beb8c86cL, 0xbfea57d86660310dL, 0xbc7aaf39e694ffc9L},
        {0x400e7f9c1e980fa8L, 0x4046209e667f3bcaL, 0xbc9fbe960d797165L},
        {0x400e7f9c1e980fa9L, 0x4046209e667f3bcdL, 0xbcd7f202f8e3da60L},
        {0x400e7f9c1e980faaL, 0x4046209e667f3bd0L, 0xbce6f40e48780ebeL},
        {0xc00e7f9c1e980fa8L, 0xbfef4afb0ccc0622L, 0x3c8e4a1c64483818L},
        {0xc00e7f9c1e980fa9L, 0xbfef4afb0ccc0622L, 0x3c88a1f4caa86924L},
        {0xc00e7f9c1e980faaL, 0xbfef4afb0ccc0622L, 0x3c82f9cd31089a31L},
        {0x40352417db067f37L, 0x41d6a09e663f3bb6L, 0x3e3d3221e89daf76L},
        {0x40352417db067f38L, 0x41d6a09e663f3bcdL, 0xbe76054441a734b3L},
        {0x40352417db067f39L, 0x41d6a09e663f3be3L, 0x3e7222555e27c14bL},
        {0xc0352417db067f37L, 0xbfefffffffa57d86L, 0xbc8980c41ce63629L},
        {0xc0352417db067f38L, 0xbfefffffffa57d86L, 0xbc8980c43386d490L},
        {0xc0352417db067f39L, 0xbfefffffffa57d86L, 0xbc8980c44a2772f6L},
        {0x40465a9f84f82e62L, 0x43f6a09e667f3b9cL, 0xc08a77c35a3f834bL},
        {0x40465a9f84f82e63L, 0x43f6a09e667f3bc9L, 0x40689a8c93f0bc84L},
        {0x40465a9f84f82e64L, 0x43f6a09e667f3bf6L, 0x40936284d21c0767L},
        {0xc0465a9f84f82e62L, 0xbff0000000000000L, 0x3be6a09e667f3bfdL},
        {0xc0465a9f84f82e63L, 0xbff0000000000000L, 0x3be6a09e667f3bd0L},
        {0xc0465a9f84f82e64L, 0xbff0000000000000L, 0x3be6a09e667f3ba3L},
        {0x3c8fffffffffffffL, 0x3c8fffffffffffffL, 0x391ffffffffffffeL},
        {0x3c90000000000000L, 0x3c90000000000000L, 0x3920000000000000L},
        {0x3c90000000000001L, 0x3c90000000000001L, 0x3920000000000002L},
        {0xbc8fffffffffffffL, 0xbc8fffffffffffffL, 0x391ffffffffffffeL},
        {0xbc90000000000000L, 0xbc90000000000000L, 0x3920000000000000L},
        {0xbc90000000000001L, 0xbc90000000000001L, 0x3920000000000002L},
        {0x3e0fffffffffffffL, 0x3e10000000200000L, 0xbabff55555d54aabL},
        {0x3e10000000000000L, 0x3e10000000200000L, 0x3a255555556aaaabL},
        {0x3e10000000000001L, 0x3e10000000200001L, 0x3a255557556aaaafL},
        {0x40467fffffffffffL, 0x43fe4cf766fe4982L, 0xc09faf8fdd420205L},
        {0x4046800000000000L, 0x43fe4cf766fe49beL, 0x407b308e878b3787L},
        {0x4046800000000001L, 0x43fe4cf766fe49fbL, 0xc092b828def843eaL},
        {0xc0467fffffffffffL, 0xbff0000000000000L, 0x3be0e5b73d1ff55fL},
        {0xc046800000000000L, 0xbff0000000000000L, 0x3be0e5b73d1ff53dL},
        {0xc046800000000001L, 0xbff0000000000000L, 0x3be0e5b73d1ff51bL},
        {0x4042bfffffffffffL, 0x4351293919c201c2L, 0x3ffeb93ab062085eL},
        {0x4042c00000000000L, 0x4351293919c201e5L, 0xbfe95470dd3a1b5fL},
        {0x4042c00000000001L, 0x4351293919c20207L, 0x3fdfc951c98fb5aeL},
        {0xc042bfffffffffffL, 0xbff0000000000000L, 0x3c8dd5c566301f03L},
        {0xc042c00000000000L, 0xbff0000000000000L, 0x3c8dd5c566301ec8L},
        {0xc042c00000000001L, 0xbff0000000000000L, 0x3c8dd5c566301e8cL},
        {0x40862e42fefa39eeL, 0x7feffffffffffb2aL, 0x7c6b0e26345b8dfeL},
        {0x40862e42fefa39efL, 0x7fefffffffffff2aL, 0x7c6b0e263400d160L},
        {0x40862e42fefa39f0L, 0x7ff0000000000000L, 0x0000000000000000L},
        {0x01a56e1fc2f8f359L, 0x01a56e1fc2f8f359L, 0x0000000000000000L},
        {0x4085e00000000000L, 0x7f0d945df4f8ec8eL, 0x7b9183392684a46eL},
    };
    static final long[][] TANH_TABLE = {
        {0x3f7e7cd565192400L, 0x3f7e7cb07f446f7bL, 0xbbfd175430879c7aL},
        {0x3f8ebcdde5e0ac80L, 0x3f8ebc46a793a557L, 0xbc265db661002431L},
        {0xbfb57dd5b105c330L, 0xbfb570f21c13b73cL, 0x3c59f6db3a1ecc44L},
        {0xbf976dfca4ed2a40L, 0xbf976cf0bfd41078L, 0x3c3a21680c8f14fdL},
        {0xbfb571fbf8e43690L, 0xbfb5652da03a5a4cL, 0x3c5d3708dff6860fL},
        {0xbf687b83f943ee00L, 0xbf687b7f3262da35L, 0x3c0dfe7e610c8b2dL},
        {0x3fa6ba9f0b9bcd70L, 0x3fa6b6cd51e480afL, 0xbc4eb36dabaa8b79L},
        {0x3fb55b13db2df848L, 0x3fb54e6e4cb43070L, 0x3c5e2edc1a596e10L},
        {0x3fb57575a599c0c8L, 0x3fb568a115198c9bL, 0x3c5a34dec343f9d3L},
        {0x3fabb6f6c08474e0L, 0x3fabb00ad889ac8aL, 0x3c49b7478abb5524L},
        {0x3f663e840a266000L, 0x3f663e8074f10c64L, 0x3c05738167640fa1L},
        {0xbfb5c48587083668L, 0xbfb5b7216048267eL, 0xbc547ef24b0c800bL},
        {0x3fefffffffffff4cL, 0x3fe85efab514f349L, 0xbc80b92e4812a244L},
        {0x3fefffffffffff4dL, 0x3fe85efab514f349L, 0x3c744f5b8f0cd5cdL},
        {0x3fc62e42fefa39eeL, 0x3fc5f619980c4336L, 0xbc5a8805995ca60fL},
        {0x3fc62e42fefa39efL, 0x3fc5f619980c4337L, 0xbc5e4c9f29a63958L},
        {0x3fc62e42fefa39f0L, 0x3fc5f619980c4338L, 0xbc61089c5cf7e651L},
        {0xbfc62e42fefa39eeL, 0xbfc5f619980c4336L, 0x3c5a8805995ca60fL},
        {0xbfc62e42fefa39efL, 0xbfc5f619980c4337L, 0x3c5e4c9f29a63958L},
        {0xbfc62e42fefa39f0L, 0xbfc5f619980c4338L, 0x3c61089c5cf7e651L},
        {0x3fe0a2b23f3bab72L, 0x3fde90df15b89be1L, 0x3c5bf7367cfbb16cL},
        {0x3fe0a2b23f3bab73L, 0x3fde90df15b89be3L, 0xbc7634648751ec33L},
        {0x3fe0a2b23f3bab74L, 0x3fde90df15b89be4L, 0x3c6932d2a43a7677L},
        {0xbfe0a2b23f3bab72L, 0xbfde90df15b89be1L, 0xbc5bf7367cfbb16cL},
        {0xbfe0a2b23f3bab73L, 0xbfde90df15b89be3L, 0x3c7634648751ec33L},
        {0xbfe0a2b23f3bab74L, 0xbfde90df15b89be4L, 0xbc6932d2a43a7677L},
        {0x3ff3687a9f1af2b0L, 0x3feacd734cfa2557L, 0xbc7e7259d29413d4L},
        {0x3ff3687a9f1af2b1L, 0x3feacd734cfa2557L, 0x3c86fac966b5276aL},
        {0x3ff3687a9f1af2b2L, 0x3feacd734cfa2558L, 0xbc568a024a5d3a31L},
        {0xbff3687a9f1af2b0L, 0xbfeacd734cfa2557L, 0x3c7e7259d29413d4L},
        {0xbff3687a9f1af2b1L, 0xbfeacd734cfa2557L, 0xbc86fac966b5276aL},
        {0xbff3687a9f1af2b2L, 0xbfeacd734cfa2558L, 0x3c568a024a5d3a31L},
        {0x400d1cb7eea86c09L, 0x3feff4b1b0724de6L, 0xbc85a41ca5f7694cL},
        {0x400d1cb7eea86c0aL, 0x3feff4b1b0724de6L, 0xbc84ef57a1cef7bfL},
        {0x400d1cb7eea86c0bL, 0x3feff4b1b0724de6L, 0xbc843a929da68631L},
        {0xc00d1cb7eea86c09L, 0xbfeff4b1b0724de6L, 0x3c85a41ca5f7694cL},
        {0xc00d1cb7eea86c0aL, 0xbfeff4b1b0724de6L, 0x3c84ef57a1cef7bfL},
        {0xc00d1cb7eea86c0bL, 0xbfeff4b1b0724de6L, 0x3c843a929da68631L},
        {0x40225e4f7b2737f9L, 0x3feffffff4afb0cfL, 0xbc7fcef982e8e311L},
        {0x40225e4f7b2737faL, 0x3feffffff4afb0cfL, 0xbc7fcef3dac14b71L},
        {0x40225e4f7b2737fbL, 0x3feffffff4afb0cfL, 0xbc7fceee3299b3d1L},
        {0xc0225e4f7b2737f9L, 0xbfeffffff4afb0cfL, 0x3c7fcef982e8e311L},
        {0xc0225e4f7b2737faL, 0xbfeffffff4afb0cfL, 0x3c7fcef3dac14b71L},
        {0xc0225e4f7b2737fbL, 0xbfeffffff4afb0cfL, 0x3c7fceee3299b3d1L},
        {0x3e2fffffffffffffL, 0x3e2fffffffffffffL, 0xba95555555555553L},
        {0x3e30000000000000L, 0x3e30000000000000L, 0xba95555555555555L},
        {0x3e30000000000001L, 0x3e30000000000001L, 0xba95555555555559L},
        {0xbe2fffffffffffffL, 0xbe2fffffffffffffL, 0x3a95555555555553L},
        {0xbe30000000000000L, 0xbe30000000000000L, 0x3a95555555555555L},
        {0xbe30000000000001L, 0xbe30000000000001L, 0x3a95555555555559L},
        {0x3fefffffffffffffL, 0x3fe85efab514f394L, 0xbc65fd3d803af4d3L},
        {0x3ff0000000000000L, 0x3fe85efab514f394L, 0x3c85618caf8a4f11L},
        {0x3ff0000000000001L, 0x3fe85efab514f395L, 0x3c7646899d78cf2fL},
        {0x4033000000000000L, 0x3fefffffffffffffL, 0x3c8bceea52a399faL},
        {0x403319999999999aL, 0x3ff0000000000000L, 0xbc8da19c18dfb50dL},
        {0x4035ffffffffffffL, 0x3ff0000000000000L, 0xbc06f741de17491aL},
        {0x4036000000000000L, 0x3ff0000000000000L, 0xbc06f741de1748ecL},
        {0x4036000000000001L, 0x3ff0000000000000L, 0xbc06f741de1748beL},
        {0xc035ffffffffffffL, 0xbff0000000000000L, 0x3c06f741de17491aL},
        {0xc036000000000000L, 0xbff0000000000000L, 0x3c06f741de1748ecL},
        {0xc036000000000001L, 0xbff0000000000000L, 0x3c06f741de1748beL},
    };
    static final long[][] SINH_TABLE = {
        {0x3f9b9418f37b7c40L, 0x3f9b94f374293f84L, 0x3c375caba7116e49L},
        {0xbfccedf28bfb2b08L, 0xbfcd2d28d52d9c18L, 0xbc3ce5095e909650L},
        {0x3fc5f3f52b8da0c8L, 0x3fc60f8cc7a57a94L, 0xbc48aaf5f2fbcf8aL},
        {0x3fc95975cfdb8610L, 0x3fc983f6bf16eb46L, 0x3c4f84f4a7956e56L},
        {0x3f9d4e9362c54ec0L, 0x3f9d4f9999daf7b0L, 0xbc2163b473a5cc4eL},
        {0xbfc8aa974ceda400L, 0xbfc8d1bf10cc3528L, 0xbc57bae3d87ba5e3L},
        {0xbf9c49a2b25721c0L, 0xbf9c4a8e7dfa25c2L, 0xbc2900fa20ba6413L},
        {0xbfac82d9a9b3dce0L, 0xbfac869f7d896d7eL, 0x3c40ee86dbb6c8a3L},
        {0x3fd62e42fefa39eeL, 0x3fd6a09e667f3bcbL, 0x3c7213088e339205L},
        {0x3fd62e42fefa39efL, 0x3fd6a09e667f3bccL, 0x3c75f4e3c1b1456aL},
        {0x3fd62e42fefa39f0L, 0x3fd6a09e667f3bcdL, 0x3c79d6bef52ef8d0L},
        {0xbfd62e42fefa39eeL, 0xbfd6a09e667f3bcbL, 0xbc7213088e339205L},
        {0xbfd62e42fefa39efL, 0xbfd6a09e667f3bccL, 0xbc75f4e3c1b1456aL},
        {0xbfd62e42fefa39f0L, 0xbfd6a09e667f3bcdL, 0xbc79d6bef52ef8d0L},
        {0x3ff0a2b23f3bab72L, 0x3ff3cc8a99af5451L, 0xbc8f395b836f525aL},
        {0x3ff0a2b23f3bab73L, 0x3ff3cc8a99af5452L, 0x3c96361b0b84e3e7L},
        {0x3ff0a2b23f3bab74L, 0x3ff3cc8a99af5454L, 0xbc6fb8e139f477feL},
        {0xbff0a2b23f3bab72L, 0xbff3cc8a99af5451L, 0x3c8f395b836f525aL},
        {0xbff0a2b23f3bab73L, 0xbff3cc8a99af5452L, 0xbc96361b0b84e3e7L},
        {0xbff0a2b23f3bab74L, 0xbff3cc8a99af5454L, 0x3c6fb8e139f477feL},
        {0x4008f40b5ed9812cL, 0x4026954e174bfc2cL, 0xbccec1c9cd9ed840L},
        {0x4008f40b5ed9812dL, 0x4026954e174bfc2eL, 0x3cc69dabdff50306L},
        {0x4008f40b5ed9812eL, 0x4026954e174bfc31L, 0x3cb7fa431b11bcc4L},
        {0xc008f40b5ed9812cL, 0xc026954e174bfc2cL, 0x3ccec1c9cd9ed840L},
        {0xc008f40b5ed9812dL, 0xc026954e174bfc2eL, 0xbcc69dabdff50306L},
        {0xc008f40b5ed9812eL, 0xc026954e174bfc31L, 0xbcb7fa431b11bcc4L},
        {0x402c6b45d6b09a39L, 0x4126a09e667f306bL, 0x3dcc152021173a1eL},
        {0x402c6b45d6b09a3aL, 0x4126a09e667f3077L, 0xbdbfae261dffc756L},
        {0x402c6b45d6b09a3bL, 0x4126a09e667f3082L, 0x3da0f2e703a3ffd8L},
        {0xc02c6b45d6b09a39L, 0xc126a09e667f306bL, 0xbdcc152021173a1eL},
        {0xc02c6b45d6b09a3aL, 0xc126a09e667f3077L, 0x3dbfae261dffc756L},
        {0xc02c6b45d6b09a3bL, 0xc126a09e667f3082L, 0xbda0f2e703a3ffd8L},
        {0x3e2fffffffffffffL, 0x3e2fffffffffffffL, 0x3a85555555555553L},
        {0x3e30000000000000L, 0x3e30000000000000L, 0x3a85555555555555L},
        {0x3e30000000000001L, 0x3e30000000000001L, 0x3a85555555555559L},
        {0xbe2fffffffffffffL, 0xbe2fffffffffffffL, 0xba85555555555553L},
        {0xbe30000000000000L, 0xbe30000000000000L, 0xba85555555555555L},
        {0xbe30000000000001L, 0xbe30000000000001L, 0xba85555555555559L},
        {0x4035ffffffffffffL, 0x41dab5adb9c435e5L, 0xbe6a0c6df54762ceL},
        {0x4036000000000000L, 0x41dab5adb9c43600L, 0xbe7f9ac8899634ddL},
        {0x4036000000000001L, 0x41dab5adb9c4361aL, 0x3e6ba14bceee9cb4L},
        {0xc035ffffffffffffL, 0xc1dab5adb9c435e5L, 0x3e6a0c6df54762ceL},
        {0xc036000000000000L, 0xc1dab5adb9c43600L, 0x3e7f9ac8899634ddL},
        {0xc036000000000001L, 0xc1dab5adb9c4361aL, 0xbe6ba14bceee9cb4L},
        {0x408633ce8fb9f87cL, 0x7feffffffffff93bL, 0xfc6a6b1641bda5ffL},
        {0x408633ce8fb9f87dL, 0x7feffffffffffd3bL, 0xfc6a6b164256494cL},
        {0x408633ce8fb9f87eL, 0x7ff0000000000000L, 0x0000000000000000L},
        {0x40862d999999999aL, 0x7fdd75ae7a50ee14L, 0xfc6a7242fe782b54L},
    };
    static final long[][] COSH_TABLE = {
        {0xbff03dec292a948cL, 0x3ff8f9f469202befL, 0x3c3cd1b24e853f97L},
        {0x400620debd5e64bbL, 0x401fead17407212fL, 0x3c5f3ed49d8b6b38L},
        {0x4004b766f34972a8L, 0x401acc36691b6318L, 0x3c69f27eb0f0d7d5L},
        {0xc00317cb225bd31cL, 0x4015efea82be88bdL, 0x3c713da91765e7e1L},
        {0x40061bba739c7044L, 0x401fd67de7c9ba2fL, 0xbc76693558d88035L},
        {0x3ffaac76cb01fb6cL, 0x4005f142d9e495f3L, 0x3c69768cb0d6b0c6L},
        {0xbffc643e301949f9L, 0x400844596f28d08fL, 0xbc6d023fad09409eL},
        {0x40002ff94c7baddaL, 0x400ec919dfe450bfL, 0xbc6da68dc638813eL},
        {0x3fd62e42fefa39eeL, 0x3ff0f876ccdf6cd9L, 0x3c944373540d5e9dL},
        {0x3fd62e42fefa39efL, 0x3ff0f876ccdf6cd9L, 0x3c99eb9aedad2d90L},
        {0x3fd62e42fefa39f0L, 0x3ff0f876ccdf6cd9L, 0x3c9f93c2874cfc83L},
        {0xbfd62e42fefa39eeL, 0x3ff0f876ccdf6cd9L, 0x3c944373540d5e9dL},
        {0xbfd62e42fefa39efL, 0x3ff0f876ccdf6cd9L, 0x3c99eb9aedad2d90L},
        {0xbfd62e42fefa39f0L, 0x3ff0f876ccdf6cd9L, 0x3c9f93c2874cfc83L},
        {0x3ff0a2b23f3bab72L, 0x3ff974b2334f2344L, 0x3c9940454421de0fL},
        {0x3ff0a2b23f3bab73L, 0x3ff974b2334f2346L, 0xbc978d905520d0abL},
        {0x3ff0a2b23f3bab74L, 0x3ff974b2334f2347L, 0xbc80b6cbdcc6febdL},
        {0xbff0a2b23f3bab72L, 0x3ff974b2334f2344L, 0x3c9940454421de0fL},
        {0xbff0a2b23f3bab73L, 0x3ff974b2334f2346L, 0xbc978d905520d0abL},
        {0xbff0a2b23f3bab74L, 0x3ff974b2334f2347L, 0xbc80b6cbdcc6febdL},
        {0x4008f40b5ed9812cL, 0x4026abeeb5b27b67L, 0x3cc52b470b9ac501L},
        {0x4008f40b5ed9812dL, 0x4026abeeb5b27b6aL, 0x3cb3ab6f8bf54cd1L},
        {0x4008f40b5ed9812eL, 0x4026abeeb5b27b6dL, 0xbc87fd77fa578199L},
        {0xc008f40b5ed9812cL, 0x4026abeeb5b27b67L, 0x3cc52b470b9ac501L},
        {0xc008f40b5ed9812dL, 0x4026abeeb5b27b6aL, 0x3cb3ab6f8bf54cd1L},
        {0xc008f40b5ed9812eL, 0x4026abeeb5b27b6dL, 0xbc87fd77fa578199L},
        {0x402c6b45d6b09a39L, 0x4126a09e667f470cL, 0x3d9d75ff8074940eL},
        {0x402c6b45d6b09a3aL, 0x4126a09e667f4717L, 0x3dc7c28cbff4a0a5L},
        {0x402c6b45d6b09a3bL, 0x4126a09e667f4723L, 0xbdc429a670254fceL},
        {0xc02c6b45d6b09a39L, 0x4126a09e667f470cL, 0x3d9d75ff8074940eL},
        {0xc02c6b45d6b09a3aL, 0x4126a09e667f4717L, 0x3dc7c28cbff4a0a5L},
        {0xc02c6b45d6b09a3bL, 0x4126a09e667f4723L, 0xbdc429a670254fceL},
        {0x3e3fffffffffffffL, 0x3ff0000000000000L, 0x3c7ffffffffffffeL},
        {0x3e40000000000000L, 0x3ff0000000000000L, 0x3c80000000000000L},
        {0x3e40000000000001L, 0x3ff0000000000000L, 0x3c80000000000002L},
        {0x3e4fffffffffffffL, 0x3ff0000000000000L, 0x3c9ffffffffffffeL},
        {0x3e50000000000000L, 0x3ff0000000000001L, 0xbca0000000000000L},
        {0x3e50000000000001L, 0x3ff0000000000001L, 0xbc9ffffffffffffcL},
        {0x4035ffffffffffffL, 0x41dab5adb9c435e5L, 0xbe69e61763c93fd2L},
        {0x4036000000000000L, 0x41dab5adb9c43600L, 0xbe7f879d40d7235fL},
        {0x4036000000000001L, 0x41dab5adb9c4361aL, 0x3e6bc7a2606cbfafL},
        {0xc035ffffffffffffL, 0x41dab5adb9c435e5L, 0xbe69e61763c93fd2L},
        {0xc036000000000000L, 0x41dab5adb9c43600L, 0xbe7f879d40d7235fL},
        {0xc036000000000001L, 0x41dab5adb9c4361aL, 0x3e6bc7a2606cbfafL},
        {0x408633ce8fb9f87cL, 0x7feffffffffff93bL, 0xfc6a6b1641bda5ffL},
        {0x408633ce8fb9f87dL, 0x7feffffffffffd3bL, 0xfc6a6b164256494cL},
        {0x408633ce8fb9f87eL, 0x7ff0000000000000L, 0x0000000000000000L},
        {0x3f50624dd2f1a9fcL, 0x3ff000008637bdc1L, 0x3c95748d88c4bea3L},
    };
    static final long[][] HYPOT_TABLE = {
        {0x75f6edaf8377b072L, 0x75c563868acc26cbL, 0x75f71574b0b5473dL, 0xf27cac5be3010ca0L},
        {0x42c8cc76c710870bL, 0x4294744893f72d44L, 0x42c8ee1dd55153c0L, 0xbf48f31f7bb027f4L},
        {0x0338766d58c23613L, 0x02f0cf2b78ec1c1dL, 0x03387c331b8d5254L, 0x800055e5dc9be5fcL},
        {0x5426e1cafa106cbdL, 0x5409d6ba65bc13a5L, 0x5427c6bd64f292a3L, 0x50a37a335533ed8fL},
        {0x4e3132a07fbd9213L, 0x4e303c007d4b5700L, 0x4e37a660687ab2f3L, 0xcab007eac98a7942L},
        {0x04f339c50a291262L, 0x04f1acf74fcc51b9L, 0x04fa1dbdbbe44c12L, 0x8168bbd0c09d61a4L},
        {0x0fa8bb26592a719dL, 0x0fa36b5d4d5691b9L, 0x0faf71b7362b7d1bL, 0x8c0c090fec444b53L},
        {0x72640ab7b3c97108L, 0x7263fff90b8d8f80L, 0x726c505631485d04L, 0x6ec9356815f39051L},
        {0x12a0fa70d4654fa3L, 0x12a04718fee6f7d8L, 0x12a78550f84fa364L, 0x0f05b91cb320dfb0L},
        {0x0f12ce9c154a0ca6L, 0x0f0ce34f1d047a05L, 0x0f17b6ad3baf271bL, 0x0b7389a419f98e1dL},
        {0x3ff0000000000000L, 0x3c8fffffffffffffL, 0x3ff0000000000000L, 0x391ffffffffffffeL},
        {0x3ff0000000000000L, 0x3c90000000000000L, 0x3ff0000000000000L, 0x3920000000000000L},
        {0x3ff0000000000000L, 0x3c90000000000001L, 0x3ff0000000000000L, 0x3920000000000002L},
        {0x3ff0000000000000L, 0x3ca0000000000000L, 0x3ff0000000000000L, 0x3940000000000000L},
        {0x5c1fffffffffffffL, 0x5c17ffffffffffffL, 0x5c23ffffffffffffL, 0x58c3333333333333L},
        {0x5c20000000000000L, 0x5c18000000000000L, 0x5c24000000000000L, 0x0000000000000000L},
        {0x5c20000000000001L, 0x5c18000000000002L, 0x5c24000000000001L, 0x58c999999999999aL},
        {0x23cfffffffffffffL, 0x23c7ffffffffffffL, 0x23d3ffffffffffffL, 0x2073333333333333L},
        {0x23d0000000000000L, 0x23c8000000000000L, 0x23d4000000000000L, 0x0000000000000000L},
        {0x23d0000000000001L, 0x23c8000000000002L, 0x23d4000000000001L, 0x207999999999999aL},
        {0x0000000000000003L, 0x0000000000000004L, 0x0000000000000005L, 0x0000000000000000L},
        {0x000fffffffffffffL, 0x000ffffffffffffeL, 0x0016a09e667f3bcaL, 0x0000000000000001L},
        {0x7fefffffffffffffL, 0x7fefffffffffffffL, 0x7ff0000000000000L, 0x0000000000000000L},
        {0x7fefffffffffffffL, 0x7fe0000000000000L, 0x7ff0000000000000L, 0x0000000000000000L},
        {0x3ff0000000000000L, 0x3ff0000000000000L, 0x3ff6a09e667f3bcdL, 0xbc9bdd3413b26456L},
        {0x4008000000000000L, 0x4010000000000000L, 0x4014000000000000L, 0x0000000000000000L},
    };
    // End of the written tables
}
