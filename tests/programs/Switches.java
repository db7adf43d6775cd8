// switch on ints (dense tables, sparse lookups, negative and extreme case
// values, fall-through), on chars and bytes, on boxed Integers, and on
// Strings including hash collisions, the empty string and null.
public class Switches {
    static String dense(int v) {
        StringBuilder out = new StringBuilder();
        switch (v) {
            case 0:
                out.append("zero ");
            case 1:
                out.append("one-or-fallthrough ");
                break;
            case 2:
                out.append("two ");
                break;
            case 3:
            case 4:
                out.append("three-or-four ");
                break;
            case 5:
                out.append("five ");
                return out.append("(returned)").toString();
            default:
                out.append("default ");
        }
        return out.toString().trim();
    }

    static String negative(int v) {
        switch (v) {
            case -3: return "minus three";
            case -2: return "minus two";
            case -1: return "minus one";
            case 0: return "zero";
            case 1: return "one";
            default: return "other";
        }
    }

    static String sparse(int v) {
        switch (v) {
            case Integer.MIN_VALUE: return "min";
            case -1000: return "minus thousand";
            case 1: return "one";
            case 10: return "ten";
            case 100: return "hundred";
            case 1000: return "thousand";
            case 1 << 20: return "mega";
            case Integer.MAX_VALUE: return "max";
            default: return "none";
        }
    }

    static int character(char c) {
        switch (c) {
            case 'a': case 'e': case 'i': case 'o': case 'u':
                return 1;
            case ' ':
                return 0;
            case '\uffff':
                return 99;
            default:
                return 2;
        }
    }

    static String bytes(byte b) {
        switch (b) {
            case -128: return "min";
            case -1: return "minus one";
            case 127: return "max";
            default: return "byte";
        }
    }

    static String boxed(Integer v) {
        switch (v) {
            case 7: return "seven";
            default: return "not seven";
        }
    }

    static String strings(String s) {
        switch (s) {
            case "Aa":
                return "Aa";
            case "BB":
                return "BB (same hash as Aa)";
            case "":
                return "empty";
            case "hello":
            case "HELLO":
                return "greeting";
            case "polygenelubricants":
                return "long";
            default:
                return "default";
        }
    }

    static String nested(int a, String b) {
        switch (a) {
            case 1:
                switch (b) {
                    case "x": return "1x";
                    default: return "1?";
                }
            case 2:
                return "2";
            default:
                return "?";
        }
    }

    public static void main(String[] args) {
        for (int v = -1; v <= 6; v++) {
            System.out.println("dense " + v + ": " + dense(v));
        }
        StringBuilder line = new StringBuilder("negative");
        for (int v = -5; v <= 2; v++) {
            line.append(' ').append(negative(v));
        }
        System.out.println(line);
        int[] values = {Integer.MIN_VALUE, -1000, -999, 0, 1, 10, 11, 100, 1000, 1 << 20, (1 << 20) + 1,
            Integer.MAX_VALUE, Integer.MAX_VALUE - 1};
        line = new StringBuilder("sparse");
        for (int v : values) {
            line.append(' ').append(sparse(v));
        }
        System.out.println(line);
        int vowels = 0;
        String text = "the quick brown fox jumps over the lazy dog";
        for (int i = 0; i < text.length(); i++) {
            vowels += character(text.charAt(i));
        }
        System.out.println("chars " + vowels + " " + character('\uffff'));
        System.out.println("bytes " + bytes((byte) 128) + " " + bytes((byte) 255) + " " + bytes((byte) 127) + " "
            + bytes((byte) 5));
        System.out.println("boxed " + boxed(7) + " " + boxed(8));
        try {
            boxed(null);
        } catch (NullPointerException e) {
            System.out.println("boxed null: NullPointerException");
        }
        String[] strings = {"Aa", "BB", "", "hello", "HELLO", "Hello", "polygenelubricants", "C#"};
        for (String s : strings) {
            System.out.println("string [" + s + "]: " + strings(s));
        }
        try {
            strings(null);
        } catch (NullPointerException e) {
            System.out.println("string null: NullPointerException");
        }
        System.out.println("nested " + nested(1, "x") + " " + nested(1, "y") + " " + nested(2, "x") + " "
            + nested(3, "x"));
        int found = 0;
        outer:
        for (int i = 0; i < 10; i++) {
            switch (i % 4) {
                case 0:
                    continue outer;
                case 3:
                    if (i > 6) {
                        break outer;
                    }
                    break;
                default:
                    found += i;
            }
            found += 100;
        }
        System.out.println("labelled " + found);
    }
}
