// The wrapper classes: parsing and formatting in several radixes, their
// limits and bit operations, boxing and unboxing, and the caches that the
// language requires for small values.
public class Wrappers {
    static String parse(String text, int radix) {
        try {
            return String.valueOf(Integer.parseInt(text, radix));
        } catch (NumberFormatException e) {
            return "NumberFormatException";
        }
    }

    static String parseLong(String text) {
        try {
            return String.valueOf(Long.parseLong(text));
        } catch (NumberFormatException e) {
            return "NumberFormatException";
        }
    }

    static void integers() {
        System.out.println("limits " + Integer.MAX_VALUE + " " + Integer.MIN_VALUE + " " + Long.MAX_VALUE + " "
            + Long.MIN_VALUE + " " + Short.MIN_VALUE + " " + Byte.MAX_VALUE + " " + (int) Character.MAX_VALUE);
        System.out.println("radix " + Integer.toString(255, 16) + " " + Integer.toString(-255, 2) + " "
            + Integer.toString(Integer.MIN_VALUE, 36) + " " + Long.toString(Long.MIN_VALUE, 7) + " "
            + Integer.toString(10, 99));
        System.out.println("unsigned text " + Integer.toHexString(-1) + " " + Integer.toBinaryString(10) + " "
            + Integer.toOctalString(-8) + " " + Long.toHexString(Long.MIN_VALUE) + " " + Long.toBinaryString(5L)
            + " " + Integer.toHexString(0));
        String[] texts = {"-123", "+5", "0", "2147483647", "-2147483648", "2147483648", "", "12a", "-", "007",
            " 1"};
        StringBuilder line = new StringBuilder("parse");
        for (String text : texts) {
            line.append(" [").append(text).append("]=").append(parse(text, 10));
        }
        System.out.println(line);
        System.out.println("parse radix " + parse("7fffffff", 16) + " " + parse("-80000000", 16) + " "
            + parse("80000000", 16) + " " + parse("zz", 36) + " " + parse("101", 2) + " " + parse("2", 2));
        System.out.println("parse long " + parseLong("-9223372036854775808") + " " + parseLong("9223372036854775808")
            + " " + parseLong("123456789012") + " " + Byte.parseByte("-128") + " " + Short.parseShort("32767"));
        System.out.println("valueOf " + Integer.valueOf("42") + " " + Long.valueOf(7L) + " " + Integer.decode("0x1F")
            + " " + Integer.decode("-010"));
    }

    static void bits() {
        int[] values = {0, 1, -1, 0x80000000, 0x12345678, 96};
        for (int v : values) {
            System.out.println("bits " + v + ": " + Integer.bitCount(v) + " " + Integer.reverse(v) + " "
                + Integer.reverseBytes(v) + " " + Integer.highestOneBit(v) + " " + Integer.lowestOneBit(v) + " "
                + Integer.numberOfLeadingZeros(v) + " " + Integer.numberOfTrailingZeros(v) + " "
                + Integer.rotateLeft(v, 4) + " " + Integer.rotateRight(v, 36) + " " + Integer.signum(v));
        }
        long[] longs = {0L, -1L, 0x8000000000000000L, 0x123456789abcdef0L};
        for (long v : longs) {
            System.out.println("long bits " + v + ": " + Long.bitCount(v) + " " + Long.numberOfLeadingZeros(v) + " "
                + Long.numberOfTrailingZeros(v) + " " + Long.reverse(v) + " " + Long.rotateLeft(v, 8) + " "
                + Long.signum(v) + " " + Long.highestOneBit(v));
        }
        System.out.println("compare " + Integer.compare(Integer.MIN_VALUE, 1) + " " + Long.compare(5L, 5L) + " "
            + Integer.valueOf(3).compareTo(Integer.valueOf(-3)) + " " + Character.compare('a', 'b'));
    }

    static void characters() {
        char[] chars = {'a', 'Z', '5', ' ', '\t', '_', '\n', 'q'};
        for (char c : chars) {
            System.out.println("char " + (int) c + ": " + Character.isDigit(c) + Character.isLetter(c)
                + Character.isLetterOrDigit(c) + Character.isWhitespace(c) + Character.isUpperCase(c)
                + Character.isLowerCase(c) + " " + (int) Character.toUpperCase(c) + " "
                + (int) Character.toLowerCase(c) + " " + Character.digit(c, 36));
        }
        System.out.println("forDigit " + Character.forDigit(11, 16) + Character.forDigit(5, 10)
            + (int) Character.forDigit(10, 10) + " " + Character.valueOf('x') + " " + Character.toString('y'));
    }

    static void boxing() {
        Integer small1 = 127, small2 = 127;
        Integer neg1 = -128, neg2 = -128;
        Character c1 = 'a', c2 = 'a';
        Boolean b1 = true, b2 = Boolean.valueOf("TRUE");
        Byte byte1 = (byte) -1, byte2 = (byte) -1;
        System.out.println("caches " + (small1 == small2) + " " + (neg1 == neg2) + " " + (c1 == c2) + " "
            + (b1 == b2) + " " + (byte1 == byte2));
        Integer big1 = 100000, big2 = 100000;
        System.out.println("equals " + big1.equals(big2) + " " + big1.equals(100000L) + " "
            + Long.valueOf(5).equals(5L) + " " + Integer.valueOf(3).equals((short) 3));
        System.out.println("hashCode " + Integer.valueOf(-7).hashCode() + " " + Long.valueOf(-1L).hashCode() + " "
            + Long.valueOf(1L << 32).hashCode() + " " + Boolean.TRUE.hashCode() + " " + Boolean.FALSE.hashCode()
            + " " + Character.valueOf('A').hashCode() + " " + Double.valueOf(1.5).hashCode() + " "
            + Float.valueOf(1.5f).hashCode() + " " + Short.valueOf((short) -2).hashCode());
        Object o = 3L;
        Object[] boxes = {1, 2L, 'c', true, (short) 4, (byte) 5, 1.5, 2.5f};
        StringBuilder kinds = new StringBuilder("kinds");
        for (Object box : boxes) {
            kinds.append(' ').append(box.getClass().getName()).append('=').append(box);
        }
        System.out.println(kinds);
        long sum = (Long) o + small1 + c1;
        Integer counter = 0;
        for (int i = 0; i < 10; i++) {
            counter++;
        }
        System.out.println("arithmetic " + sum + " " + counter + " " + (counter + big1) + " "
            + Boolean.parseBoolean("yes") + " " + Boolean.toString(false) + " " + Integer.valueOf(65).byteValue() + " "
            + Integer.valueOf(70000).shortValue() + " " + Long.valueOf(-1L).intValue() + " "
            + Double.valueOf(-2.75).intValue());
        Integer none = null;
        try {
            int n = none;
            System.out.println("unboxed " + n);
        } catch (NullPointerException e) {
            System.out.println("unboxing null: NullPointerException");
        }
    }

    public static void main(String[] args) {
        integers();
        bits();
        characters();
        boxing();
    }
}
