// Collection of text: short-lived Strings made with StringBuilder,
// concatenation and substring, many times what the heap holds
// (GcStrings.options gives the machine 16 MB), with a few long texts among
// them, and String.intern over a bounded set of texts, whose interned
// copies must stay the very same objects, literals included, however much
// is collected in between.
public class GcStrings {
    static final int KEYS = 200;

    public static void main(String[] args) {
        String[] firstInterned = new String[KEYS];
        long checksum = 0;
        int internedFirst = 0;
        int internedSame = 0;
        String kept = "";
        for (int i = 0; i < 60000; i++) {
            StringBuilder b = new StringBuilder();
            b.append("item-").append(i).append(':').append(i * 31 % 977);
            String s = b.toString();
            String t = s + "/" + (i % 13) + "/" + s.length();
            String u = t.substring(2, t.length() - 1);
            checksum = checksum * 31 + u.hashCode() + u.indexOf(':');

            String key = ("key" + (i % KEYS)).intern();
            if (firstInterned[i % KEYS] == null) {
                firstInterned[i % KEYS] = key;
                internedFirst++;
            } else if (firstInterned[i % KEYS] == key) {
                internedSame++;
            }

            if (i % 1000 == 0) {
                // A medium-lived text that dies when the next one replaces it.
                kept = s + t + u;
            }
            if (i % 5000 == 4999) {
                StringBuilder big = new StringBuilder();
                for (int j = 0; j < 3000; j++) {
                    big.append(j).append(' ');
                }
                String text = big.toString();
                checksum += text.length() + text.hashCode() + text.substring(text.length() / 2).hashCode();
                System.out.println(i + ": " + checksum + " " + kept);
            }
        }
        System.out.println("checksum " + checksum);
        System.out.println("interned " + internedFirst + " new, " + internedSame + " found again");

        int same = 0;
        for (int k = 0; k < KEYS; k++) {
            String again = new String("key" + k).intern();
            if (again == firstInterned[k] && again.equals("key" + k)) {
                same++;
            }
        }
        System.out.println("all interned copies still the same: " + (same == KEYS));
        int seventeen = Integer.parseInt("17");
        System.out.println("literal is the interned copy: " + (firstInterned[seventeen] == "key17") + " "
            + (("key" + seventeen).intern() == "key17"));
    }
}
