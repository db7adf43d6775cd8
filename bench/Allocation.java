// Object allocation: binary trees built and walked at several depths, most
// of them short-lived, and one long-lived tree kept throughout.
public class Allocation {
    static final class Node {
        final Node left, right;

        Node(Node left, Node right) {
            this.left = left;
            this.right = right;
        }

        int check() {
            return left == null ? 1 : 1 + left.check() + right.check();
        }
    }

    static Node build(int depth) {
        return depth == 0 ? new Node(null, null) : new Node(build(depth - 1), build(depth - 1));
    }

    public static void main(String[] args) {
        int scale = args.length > 0 ? Integer.parseInt(args[0]) : 1;
        int maxDepth = 14;
        Node longLived = build(maxDepth);
        long checksum = 0;
        for (int depth = 4; depth <= maxDepth; depth += 2) {
            int iterations = (1 << (maxDepth - depth + 4)) * scale;
            for (int i = 0; i < iterations; i++) {
                checksum += build(depth).check();
            }
        }
        checksum = checksum * 31 + longLived.check();
        System.out.println("allocation " + checksum);
    }
}
