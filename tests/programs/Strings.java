// String: searching, comparing, slicing, case, conversions from every
// primitive, concatenation with null and objects, hash codes and interning.
public class Strings {
    static class Item {
        public String toString() {
            return "item";
        }
    }

    static String charAtOrError(String s, int index) {
        try {
            return String.valueOf(s.charAt(index));
        } catch (IndexOutOfBoundsException e) {
            return "IndexOutOfBounds";
        }
    }

    static String substringOrError(String s, int begin, int end) {
        try {
            return "[" + s.substring(begin, end) + "]";
        } catch (IndexOutOfBoundsException e) {
            return "IndexOutOfBounds";
        }
    }

    static void searching() {
        String s = "hello, world";
        System.out.println(s.length() + " " + s.charAt(0) + s.charAt(11) + " " + s.indexOf('o') + " "
            + s.indexOf('o', 5) + " " + s.lastIndexOf('o') + " " + s.indexOf('z') + " " + s.indexOf("wor") + " "
            + s.indexOf("") + " " + s.lastIndexOf("l") + " " + s.indexOf("l", 20) + " " + s.contains("lo, w"));
        System.out.println(s.startsWith("hell") + " " + s.startsWith("world", 7) + " " + s.endsWith("ld") + " "
            + s.endsWith("") + " " + "".isEmpty() + " " + s.isEmpty() + " " + s.regionMatches(true, 7, "WORLD", 0, 5));
        System.out.println(charAtOrError(s, 5) + " " + charAtOrError(s, 12) + " " + charAtOrError(s, -1) + " "
            + substringOrError(s, 7, 12) + " " + substringOrError(s, 12, 12) + " " + substringOrError(s, 5, 4) + " "
            + substringOrError(s, 0, 13) + " [" + s.substring(7) + "]");
        // Ints that are no code point are found nowhere; a supplementary one is found as its pair.
        String smile = "a\uD83D\uDE00b\uD83D\uDE00";
        int[] codes = {0x110000, Integer.MAX_VALUE, Integer.MIN_VALUE, -1, 0x1F600, 0x1F601, 'b'};
        for (int code : codes) {
            System.out.println(Integer.toHexString(code) + ": " + "abc".indexOf(code) + " " + "abc".lastIndexOf(code, 1)
                + " " + smile.indexOf(code) + " " + smile.indexOf(code, 2) + " " + smile.lastIndexOf(code)
                + " " + smile.lastIndexOf(code, 3) + " " + smile.lastIndexOf(code, 0));
        }
    }

    static void comparing() {
        String[] words = {"apple", "Apple", "apples", "banana", "", "app", "APPLE"};
        for (String a : words) {
            StringBuilder line = new StringBuilder("compare [" + a + "]");
            for (String b : words) {
                line.append(' ').append(a.compareTo(b)).append('/').append(a.compareToIgnoreCase(b)).append('/')
                    .append(a.equals(b) ? 'E' : a.equalsIgnoreCase(b) ? 'I' : '-');
            }
            System.out.println(line);
        }
        System.out.println("equals other types " + "1".equals(Integer.valueOf(1)) + " " + "a".equals(null));
    }

    static void transforming() {
        String s = "  Mixed Case Text\t ";
        System.out.println("[" + s.trim() + "] [" + s.toUpperCase() + "] [" + s.toLowerCase() + "] ["
            + "x".trim() + "] [" + "   ".trim() + "]");
        System.out.println("hello".replace('l', 'L') + " " + "aaa".replace("a", "bb") + " " + "abcabc".replace("bc", "")
            + " " + "abc".concat("def") + " " + "".concat("x") + " " + "nochange".replace('z', 'y'));
        char[] chars = "characters".toCharArray();
        chars[0] = 'C';
        System.out.println(new String(chars) + " " + new String(chars, 4, 3) + " " + String.valueOf(chars, 0, 4) + " "
            + String.copyValueOf(chars) + " " + chars.length);
        System.out.println("non-ascii " + "\u00e9t\u00e9".length() + " " + (int) "\u00e9t\u00e9".charAt(0) + " "
            + (int) "\u4e2d".charAt(0) + " " + "\uD83D\uDE00".length() + " " + (int) "\u00c9".toLowerCase().charAt(0));
    }

    static void conversions() {
        Object nothing = null;
        String none = null;
        System.out.println(String.valueOf(42) + String.valueOf(-7L) + String.valueOf('c') + String.valueOf(true)
            + String.valueOf(1.5) + String.valueOf(0.25f) + String.valueOf(nothing) + String.valueOf(new Item()));
        System.out.println("concat " + none + " " + 'x' + 1 + 2L + " " + (1 + 2) + " " + true + " " + 0.5 + " "
            + new Item() + " " + (char) 66 + " " + Integer.MIN_VALUE + " " + Long.MIN_VALUE + " " + (byte) -3
            + " " + (short) -4);
        String s = "";
        for (int i = 0; i < 5; i++) {
            s += i;
            s = s + ',';
        }
        System.out.println("loop concat " + s);
    }

    static void hashing() {
        String[] texts = {"", "a", "hello", "Aa", "BB", "polygenelubricants", "\u00e9\u4e2d"};
        StringBuilder line = new StringBuilder("hash");
        for (String t : texts) {
            line.append(' ').append(t.hashCode());
        }
        System.out.println(line);
        String literal = "ab";
        String folded = "a" + "b";
        String a = "a";
        String built = a + "b";
        System.out.println("identity " + (literal == folded) + " " + (literal == built) + " " + literal.equals(built)
            + " " + (built.intern() == literal) + " " + (new String("ab") == literal) + " "
            + (new String("ab").intern() == literal) + " " + ("ab".toString() == literal));
    }

    public static void main(String[] args) {
        searching();
        comparing();
        transforming();
        conversions();
        hashing();
    }
}
