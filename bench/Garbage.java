// Garbage: trees whose leaves hold freshly made strings are built, read
// and dropped, text is built and thrown away, and a long-lived table is
// partly replaced as it goes, so that the collector works on a heap where
// dead and live objects lie interleaved.
public class Garbage {
    static final class Node {
        final Node left, right;
        final String label;

        Node(Node left, Node right, String label) {
            this.left = left;
            this.right = right;
            this.label = label;
        }
    }

    static Node build(int depth, int seed) {
        if (depth == 0) {
            return new Node(null, null, "leaf" + seed);
        }
        return new Node(build(depth - 1, seed * 2 + 1), build(depth - 1, seed * 2 + 2), null);
    }

    static long walk(Node node) {
        if (node.label != null) {
            return node.label.length() + node.label.charAt(node.label.length() - 1);
        }
        return 1 + walk(node.left) + walk(node.right);
    }

    public static void main(String[] args) {
        int scale = args.length > 0 ? Integer.parseInt(args[0]) : 1;
        String[] table = new String[20000];
        for (int i = 0; i < table.length; i++) {
            table[i] = "entry" + i;
        }
        long checksum = 0;
        for (int round = 0; round < 40 * scale; round++) {
            checksum += walk(build(12, round));
            for (int i = 0; i < 2000; i++) {
                StringBuilder b = new StringBuilder();
                b.append(round).append('-').append(i).append(':').append(table[i * 7 % table.length]);
                String text = b.toString();
                checksum += text.hashCode() + text.substring(text.indexOf(':') + 1).length();
                if (i % 8 == 0) {
                    table[(i * 7919 + round * 31) % table.length] = text;
                }
            }
        }
        for (String entry : table) {
            checksum = checksum * 31 + entry.hashCode();
        }
        System.out.println("garbage " + checksum);
    }
}
