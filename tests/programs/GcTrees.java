// Collection of object graphs: binary trees of over two million nodes in
// all, with small arrays in their leaves, are built, checked and dropped,
// many times what the heap holds (GcTrees.options gives the machine 16 MB),
// while each round's tree stays alive through the next round. A long-lived
// tree made first must survive every collection intact, though parts of it
// are replaced on the way, so dead and live objects lie interleaved.
public class GcTrees {
    static final class Node {
        Node left, right;
        final int value;
        final int[] data;

        Node(int value, boolean leaf) {
            this.value = value;
            this.data = leaf ? new int[value % 4 + 1] : null;
            if (leaf) {
                data[data.length - 1] = value;
            }
        }
    }

    static Node build(int depth, int value) {
        Node node = new Node(value, depth == 0);
        if (depth > 0) {
            node.left = build(depth - 1, value * 2 + 1);
            node.right = build(depth - 1, value * 2 + 2);
        }
        return node;
    }

    // Depends on the shape, the values and the leaves' arrays.
    static long check(Node node) {
        if (node.data != null) {
            return node.value * 7L + node.data.length * 3L + node.data[node.data.length - 1];
        }
        return node.value + 31 * check(node.left) - 17 * check(node.right);
    }

    static int count(Node node) {
        return node == null ? 0 : 1 + count(node.left) + count(node.right);
    }

    // Replaces a subtree of the given depth below the root, found by the
    // bits of `path`, with a new one of the same depth.
    static void replace(Node root, int rootDepth, int depth, int path, int value) {
        Node parent = root;
        for (int level = rootDepth; level > depth + 1; level--) {
            parent = (path & 1) == 0 ? parent.left : parent.right;
            path >>= 1;
        }
        if ((path & 1) == 0) {
            parent.left = build(depth, value);
        } else {
            parent.right = build(depth, value);
        }
    }

    // Builds and drops the short-lived trees, each kept through the next
    // round, and replaces parts of the long-lived tree on the way.
    static void churn(Node longLived, int rounds) {
        Node previous = null;
        long sum = 0;
        for (int round = 0; round < rounds; round++) {
            Node tree = build(14, round);
            sum = sum * 3 + check(tree);
            previous = tree;
            replace(longLived, 15, 6, round * 37, round);
            if (round % 20 == 0) {
                System.out.println("round " + round + ": " + sum);
            }
        }
        System.out.println("short-lived trees: " + rounds + " of " + count(previous) + " nodes, sum " + sum);
    }

    public static void main(String[] args) {
        Node longLived = build(15, 0);
        System.out.println("long-lived tree: " + count(longLived) + " nodes, check " + check(longLived));
        int rounds = 70;
        churn(longLived, rounds);
        Node rebuilt = build(15, 0);
        for (int round = 0; round < rounds; round++) {
            replace(rebuilt, 15, 6, round * 37, round);
        }
        System.out.println("long-lived tree after: " + count(longLived) + " nodes, check " + check(longLived)
            + ", as rebuilt " + (check(longLived) == check(rebuilt)));
    }
}
