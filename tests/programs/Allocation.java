// Allocation well beyond the initial heap: a long-lived linked list that
// must survive while much more garbage is made (small objects, strings and
// large arrays), with identity hash codes that stay the same across it.
public class Allocation {
    static final class Node {
        final int value;
        final byte[] payload;
        Node next;

        Node(int value) {
            this.value = value;
            this.payload = new byte[16];
            payload[value % 16] = (byte) value;
        }
    }

    static final class Pair {
        final Object left, right;

        Pair(Object left, Object right) {
            this.left = left;
            this.right = right;
        }
    }

    public static void main(String[] args) {
        Node head = null;
        for (int i = 0; i < 50000; i++) {
            Node n = new Node(i);
            n.next = head;
            head = n;
        }
        Object marker = new Object();
        int markerHash = System.identityHashCode(marker);
        int headHash = head.hashCode();

        long garbage = 0;
        for (int i = 0; i < 500000; i++) {
            Pair p = new Pair(Integer.valueOf(i), new int[i % 8]);
            garbage += ((Integer) p.left).intValue() + ((int[]) p.right).length;
        }
        for (int i = 0; i < 20000; i++) {
            String s = "s" + i + "-" + (i * 7);
            garbage += s.length();
        }
        for (int i = 0; i < 40; i++) {
            int[] big = new int[250000];
            big[i] = i;
            garbage += big.length + big[i];
        }
        Object[] survivors = new Object[1000];
        for (int i = 0; i < 200000; i++) {
            survivors[i % survivors.length] = new long[i % 5];
        }

        long sum = 0;
        int count = 0;
        int payloadCheck = 0;
        for (Node n = head; n != null; n = n.next) {
            sum += n.value;
            count++;
            payloadCheck += n.payload[n.value % 16];
        }
        System.out.println("list " + count + " " + sum + " " + payloadCheck);
        System.out.println("garbage " + garbage);
        System.out.println("identity hash stable " + (System.identityHashCode(marker) == markerHash) + " "
            + (head.hashCode() == headHash));
        long survivorLength = 0;
        for (Object o : survivors) {
            survivorLength += ((long[]) o).length;
        }
        System.out.println("survivors " + survivorLength);
    }
}
