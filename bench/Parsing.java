// Text to numbers: Double.parseDouble, Float.parseFloat, Integer.parseInt and
// Long.parseLong over 1,000 texts of each kind, made by a generator of its
// own so that every machine reads the same ones. A second argument picks the
// kinds to time ("d", "f", "i", "l" or any mix; default all four).
public class Parsing {
    static final int TEXTS = 1000;
    static long state = 0x9e3779b97f4a7c15L;

    static int next(int bound) {
        state = state * 6364136223846793005L + 1442695040888963407L;
        return (int) ((state >>> 33) % bound);
    }

    /** A random sign and the given number of digits, the first one not 0. */
    static StringBuilder digits(int count) {
        StringBuilder text = new StringBuilder(next(2) == 0 ? "-" : "");
        for (int i = 0; i < count; i++) {
            text.append((char) ((i == 0 ? '1' : '0') + next(i == 0 ? 9 : 10)));
        }
        return text;
    }

    /** Up to 17 digits with a point in them and, for every other text, an exponent. */
    static String decimal(int exponentRange) {
        StringBuilder text = digits(1 + next(17));
        text.insert(text.length() - next(text.length() - (text.charAt(0) == '-' ? 1 : 0)), '.');
        return next(2) == 0 ? text.toString() : text.append('e').append(next(2 * exponentRange) - exponentRange).toString();
    }

    public static void main(String[] args) {
        int scale = args.length > 0 ? Integer.parseInt(args[0]) : 1;
        String kinds = args.length > 1 ? args[1] : "dfil";
        String[] doubles = new String[TEXTS];
        String[] floats = new String[TEXTS];
        String[] ints = new String[TEXTS];
        String[] longs = new String[TEXTS];
        for (int i = 0; i < TEXTS; i++) {
            doubles[i] = decimal(300);
            floats[i] = decimal(35);
            ints[i] = digits(1 + next(9)).toString();
            longs[i] = digits(1 + next(18)).toString();
        }
        long checksum = 0;
        for (int round = 0; round < 10 * scale; round++) {
            for (int i = 0; i < TEXTS; i++) {
                if (kinds.indexOf('d') >= 0) {
                    checksum = checksum * 31 + Double.doubleToRawLongBits(Double.parseDouble(doubles[i]));
                }
                if (kinds.indexOf('f') >= 0) {
                    checksum = checksum * 31 + Float.floatToRawIntBits(Float.parseFloat(floats[i]));
                }
                if (kinds.indexOf('i') >= 0) {
                    checksum = checksum * 31 + Integer.parseInt(ints[i]);
                }
                if (kinds.indexOf('l') >= 0) {
                    checksum = checksum * 31 + Long.parseLong(longs[i]);
                }
            }
        }
        System.out.println("parsing " + checksum);
    }
}
