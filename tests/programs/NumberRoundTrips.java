// Text to numbers and back through the wrapper classes: integers in several
// radixes with their limits, the unsigned forms, bytes and shorts, doubles
// and floats, bit patterns, and the NumberFormatException of each parser.
//
// This machine converts through its number natives, which differ from the
// Java platform in the lines below; the expected file holds the machine's
// answers there:
// - "message double" lines: the double parser's NumberFormatException
//   carries the text it could not read, or no message for an empty text,
//   not "For input string: ...". The integer parsers' messages are the
//   Java platform's.
// - "double", "float", "double parse", "double trip" and "bits" lines: a
//   double is written with up to 12 fraction digits (trimmed, at least one)
//   for 0 and between 2^-50 and 2^60, else as a mantissa with "E", a sign
//   and the exponent ("1.0E+20"); -0.0 is "0.0" and the infinities "+Inf"
//   and "-Inf"; a float is written as the double of its value. So a round
//   trip through text keeps 12 fraction digits, not every bit, and a large
//   integer part shows the binary value's digits ("123456.789000000004").
public class NumberRoundTrips {
    static final int[] INTS = {0, 1, -1, 7, -255, 1000000, Integer.MAX_VALUE, Integer.MIN_VALUE, 0x12345678};
    static final long[] LONGS = {0L, -1L, 1L << 40, -123456789012345L, Long.MAX_VALUE, Long.MIN_VALUE};
    static final int[] RADIXES = {2, 8, 10, 16, 36};

    static String message(Exception e) {
        return e.getClass().getName() + ": " + e.getMessage();
    }

    static void integers() {
        for (int value : INTS) {
            StringBuilder line = new StringBuilder("int ").append(value);
            for (int radix : RADIXES) {
                String text = Integer.toString(value, radix);
                line.append(' ').append(text).append(Integer.parseInt(text, radix) == value ? "" : "!");
            }
            System.out.println(line);
        }
        for (long value : LONGS) {
            StringBuilder line = new StringBuilder("long ").append(value);
            for (int radix : RADIXES) {
                String text = Long.toString(value, radix);
                line.append(' ').append(text).append(Long.parseLong(text, radix) == value ? "" : "!");
            }
            System.out.println(line);
        }
        for (int value : INTS) {
            String hex = Integer.toHexString(value);
            System.out.println("unsigned " + hex + " " + Integer.toOctalString(value) + " " + Integer.toBinaryString(value)
                + " " + ((int) Long.parseLong(hex, 16) == value) + " " + Integer.toUnsignedString(value));
        }
        System.out.println("unsigned long " + Long.toHexString(Long.MIN_VALUE) + " " + Long.toOctalString(-1L) + " "
            + Long.toBinaryString(5L) + " " + Long.toUnsignedString(-1L));
        System.out.println("signs " + Integer.parseInt("+42") + " " + Long.parseLong("-0") + " " + Integer.valueOf("-007")
            + " " + Long.valueOf("ff", 16) + " " + Integer.parseInt("Zz", 36) + " " + Integer.toString(255, 99));
        System.out.println("small " + Byte.parseByte("-128") + " " + Byte.parseByte("7f", 16) + " "
            + Short.parseShort("-32768") + " " + Short.valueOf("777", 8) + " " + Byte.decode("-0x80") + " "
            + Short.decode("#7FFF") + " " + Integer.decode("010") + " " + Long.decode("-0X8000000000000000"));
    }

    static void parseFailure(String what, String text, int radix) {
        try {
            System.out.println("parsed " + what + " " + (what.equals("int") ? (Object) Integer.parseInt(text, radix)
                : what.equals("long") ? (Object) Long.parseLong(text, radix)
                : what.equals("short") ? (Object) Short.parseShort(text, radix)
                : what.equals("byte") ? (Object) Byte.parseByte(text, radix)
                : what.equals("decode") ? (Object) Short.decode(text) : (Object) Double.parseDouble(text)));
        } catch (IllegalArgumentException e) {
            System.out.println("message " + what + " [" + text + "] " + message(e));
        } catch (NullPointerException e) {
            System.out.println("message " + what + " null: NullPointerException");
        }
    }

    static void failures() {
        String[] ints = {"12x", "-12x", "", "-", "+", "+-5", "2147483648", "-2147483649", " 1", "1.0"};
        for (String text : ints) {
            parseFailure("int", text, 10);
        }
        parseFailure("int", null, 10);
        parseFailure("int", "80000000", 16);
        parseFailure("int", "12", 2);
        parseFailure("int", "1", 37);
        parseFailure("long", "9223372036854775808", 10);
        parseFailure("long", "-9223372036854775809", 10);
        parseFailure("long", "1", 1);
        parseFailure("short", "40000", 10);
        parseFailure("byte", "80", 16);
        parseFailure("decode", "0x10000", 10);
        parseFailure("decode", "--1", 10);
        parseFailure("decode", "", 10);
        String[] doubles = {"1e1.5", "1,000", "abc", "", "1e", "0x10", "--1"};
        for (String text : doubles) {
            parseFailure("double", text, 10);
        }
        parseFailure("double", null, 10);
    }

    static void doubles() {
        double[] values = {0.0, -0.0, 1.0, -2.5, 0.1, 0.1 + 0.2, 1.0 / 3, 2.0 / 3, 100.0, 123456.789, 1e7, 1e15, 1e17,
            1e18, 1e20, 1e21, 1e-5, 1e-12, 1e-13, 1e-20, 9.999999999999999e22, Double.MAX_VALUE, Double.MIN_VALUE,
            Double.MIN_NORMAL, Double.POSITIVE_INFINITY, Double.NEGATIVE_INFINITY, Double.NaN};
        for (double value : values) {
            String text = Double.toString(value);
            double back = Double.parseDouble(text);
            System.out.println("double " + text + " " + Long.toHexString(Double.doubleToLongBits(value)) + " "
                + (back == value || back != back && value != value));
        }
        float[] floats = {0.0f, 1.5f, 0.1f, -3.25f, 1e10f, 1e-10f, Float.MAX_VALUE, Float.MIN_VALUE,
            Float.POSITIVE_INFINITY, Float.NaN};
        for (float value : floats) {
            String text = Float.toString(value);
            System.out.println("float " + text + " " + Integer.toHexString(Float.floatToIntBits(value)) + " "
                + (Float.parseFloat(text) == value));
        }
        String[] texts = {"1.5e3", ".5", "1.", "  2.5  ", "-1E-3", "+7", "1.25f", "2D", "NaN", "-Infinity",
            "123456789012345678901234567890", "4.9e-324", "1e400", "-0"};
        for (String text : texts) {
            System.out.println("double parse [" + text + "] " + Double.parseDouble(text));
        }
        // Text back to the same digits: what the formatter wrote reads back
        // to a double that it writes the same way.
        double[] trips = {0.1, 1.0 / 3, Math.PI, 6.02214076e23, 1.602176634e-19, -273.15};
        for (double value : trips) {
            String text = Double.toString(value);
            System.out.println("double trip " + text + " " + Double.toString(Double.parseDouble(text)).equals(text));
        }
    }

    static void bits() {
        System.out.println("bits " + Long.toHexString(Double.doubleToLongBits(Double.longBitsToDouble(0x7ff0000000000001L)))
            + " " + Long.toHexString(Double.doubleToRawLongBits(-0.0)) + " "
            + Integer.toHexString(Float.floatToIntBits(Float.intBitsToFloat(0xffc00001))) + " "
            + Double.longBitsToDouble(0x3ff8000000000000L) + " " + Float.intBitsToFloat(0x40490fdb) + " "
            + Double.compare(0.0, -0.0) + " " + Double.valueOf(Double.NaN).equals(Double.NaN));
    }

    public static void main(String[] args) {
        integers();
        failures();
        doubles();
        bits();
    }
}
