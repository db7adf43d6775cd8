// Each array fault that the interpreter raises is reported at the line of
// the faulting instruction, not at the line of an earlier call in the same
// method: every case calls a method first, then faults on a later line.
import java.io.ByteArrayOutputStream;
import java.io.PrintStream;

public class ArrayFaultLines {
    static void call() {
    }

    // The exception's class and the frame that raised it.
    static void show(Throwable e) {
        ByteArrayOutputStream bytes = new ByteArrayOutputStream();
        e.printStackTrace(new PrintStream(bytes));
        String text = bytes.toString();
        int start = text.indexOf('\n') + 1;
        int end = text.indexOf('\n', start);
        System.out.println(e.getClass().getName() + " " + text.substring(start, end < 0 ? text.length() : end).trim());
    }

    // Two loads of locals and the element load, which the machine may run
    // as one instruction.
    static int element(int[] array, int index) {
        call();
        return array[index];
    }

    // Every array is a local, so nothing between the call and the fault
    // touches a field or calls.
    static int fault(int which, int[] ints, long[] longs, double[] doubles, int[] none, Object[] strings, int count) {
        call();
        switch (which) {
        case 0:
            return ints[5];
        case 1:
            ints[5] = 1;
            return 0;
        case 2:
            return (int) longs[-1];
        case 3:
            doubles[2] = 1;
            return 0;
        case 4:
            return none[0];
        case 5:
            return none.length;
        case 6:
            strings[0] = ints;
            return 0;
        case 7:
            return new int[count].length;
        case 8:
            return new Object[count].length;
        case 9:
            return new int[1][count].length;
        default:
            return element(ints, 5);
        }
    }

    public static void main(String[] args) {
        for (int which = 0; which <= 10; which++) {
            try {
                fault(which, new int[2], new long[2], new double[2], null, new String[1], -1);
            } catch (RuntimeException e) {
                show(e);
            }
        }
    }
}
