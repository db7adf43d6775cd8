// Exceptions that the machine raises itself: null references in every kind
// of access, failed casts, array stores of the wrong type, negative array
// sizes, division by zero and array indexes out of range, and the release
// of a monitor that an exception leaves.
public class MachineExceptions {
    static class Node {
        int value;
        Node next;

        int get() {
            return value;
        }
    }

    interface Shape {
    }

    static int zero = 0;
    static long zeroLong = 0;
    static int attempts = 0;

    static abstract class Check {
        abstract void run() throws Exception;

        void expect(String what) {
            attempts++;
            try {
                run();
                System.out.println(what + ": no exception");
            } catch (Exception e) {
                System.out.println(what + ": " + e.getClass().getName());
            }
        }
    }

    static void nulls() {
        final Node node = null;
        final int[] array = null;
        new Check() { void run() { node.get(); } }.expect("invoke on null");
        new Check() { void run() { int v = node.value; } }.expect("getfield on null");
        new Check() { void run() { node.value = 1; } }.expect("putfield on null");
        new Check() { void run() { int n = array.length; } }.expect("arraylength on null");
        new Check() { void run() { int v = array[0]; } }.expect("iaload on null");
        new Check() { void run() { array[0] = 1; } }.expect("iastore on null");
        new Check() { void run() { synchronized (node) { attempts++; } } }.expect("monitorenter on null");
        new Check() { void run() { throw null; } }.expect("throw null");
        new Check() { void run() { Object o = node; o.hashCode(); } }.expect("Object method on null");
        new Check() { void run() { String s = null; s.length(); } }.expect("String method on null");
    }

    static void casts() {
        final Object integer = Integer.valueOf(1);
        new Check() { void run() { String s = (String) integer; } }.expect("Integer to String");
        new Check() { void run() { Number n = (Number) integer; } }.expect("Integer to Number");
        new Check() { void run() { Shape s = (Shape) integer; } }.expect("Integer to interface");
        new Check() { void run() { Object[] a = (Object[]) (Object) new int[1]; } }.expect("int[] to Object[]");
        new Check() { void run() { Integer[] a = (Integer[]) new Object[1]; } }.expect("Object[] to Integer[]");
        new Check() { void run() { Object[] a = (Object[]) new String[1]; } }.expect("String[] to Object[]");
        new Check() { void run() { Object o = null; String s = (String) o; } }.expect("null to String");
        new Check() { void run() { long[] l = (long[]) (Object) new int[0]; } }.expect("int[] to long[]");
        new Check() { void run() { Comparable c = (Comparable) (Object) "s"; } }.expect("String to Comparable");
    }

    static void arrays() {
        new Check() { void run() { Object[] a = new String[1]; a[0] = Integer.valueOf(1); } }
            .expect("store Integer in String[]");
        new Check() { void run() { Object[] a = new Number[1]; a[0] = Long.valueOf(1); } }
            .expect("store Long in Number[]");
        new Check() { void run() { Object[] a = new Integer[1][]; a[0] = new int[0]; } }
            .expect("store int[] in Integer[][]");
        new Check() { void run() { Object[] a = new String[1]; a[0] = null; } }.expect("store null in String[]");
        new Check() { void run() { int[] a = new int[zero - 1]; } }.expect("new int[-1]");
        new Check() { void run() { Object[] a = new Object[zero - 5]; } }.expect("new Object[-5]");
        new Check() { void run() { int[][] a = new int[2][zero - 1]; } }.expect("new int[2][-1]");
        new Check() { void run() { int[][] a = new int[zero - 1][2]; } }.expect("new int[-1][2]");
        new Check() { void run() { int[][][] a = new int[zero][zero - 2][2]; } }.expect("new int[0][-2][2]");
        new Check() { void run() { int[] a = new int[zero]; } }.expect("new int[0]");
        final long[] longs = new long[3];
        final double[] doubles = new double[3];
        final byte[] bytes = new byte[3];
        final char[] chars = new char[3];
        final short[] shorts = new short[3];
        final float[] floats = new float[3];
        final boolean[] flags = new boolean[3];
        final String[] strings = new String[3];
        new Check() { void run() { longs[3] = 1; } }.expect("long[3] store");
        new Check() { void run() { double d = doubles[-1]; } }.expect("double[-1] load");
        new Check() { void run() { bytes[Integer.MIN_VALUE] = 1; } }.expect("byte[MIN] store");
        new Check() { void run() { char c = chars[3]; } }.expect("char[3] load");
        new Check() { void run() { shorts[zero - 1] = 1; } }.expect("short[-1] store");
        new Check() { void run() { float f = floats[Integer.MAX_VALUE]; } }.expect("float[MAX] load");
        new Check() { void run() { boolean b = flags[3]; } }.expect("boolean[3] load");
        new Check() { void run() { strings[3] = "x"; } }.expect("String[3] store");
        new Check() { void run() { long l = longs[2] + (long) doubles[2] + bytes[2] + chars[2] + shorts[2]; } }
            .expect("last elements");
    }

    static void arithmetic() {
        final int[] results = new int[1];
        String[] names = {"int /", "int %", "long /", "long %"};
        for (int i = 0; i < 4; i++) {
            try {
                switch (i) {
                    case 0: results[0] = 5 / zero; break;
                    case 1: results[0] = 5 % zero; break;
                    case 2: results[0] = (int) (5L / zeroLong); break;
                    default: results[0] = (int) (5L % zeroLong); break;
                }
                System.out.println(names[i] + " 0: no exception");
            } catch (ArithmeticException e) {
                System.out.println(names[i] + " 0: " + e.getClass().getName() + ": " + e.getMessage());
            }
        }
        // The Java platform gives Infinity and NaN; this machine raises.
        try {
            System.out.println("float division by zero: " + (5.0f / zero) + " " + (5.0 % zeroLong));
        } catch (ArithmeticException e) {
            System.out.println("float division by zero: " + e.getMessage());
        }
    }

    static void unwinding() {
        Node list = null;
        for (int i = 0; i < 5; i++) {
            Node n = new Node();
            n.value = i;
            n.next = list;
            list = n;
        }
        int sum = 0;
        try {
            for (Node n = list; ; n = n.next) {
                sum += n.get();
            }
        } catch (NullPointerException e) {
            System.out.println("walked off the end of the list, sum " + sum);
        }
        final Object lock = new Object();
        try {
            synchronized (lock) {
                System.out.println("holds lock inside " + Thread.holdsLock(lock));
                Object o = null;
                o.toString();
            }
        } catch (NullPointerException e) {
            System.out.println("holds lock after exception " + Thread.holdsLock(lock));
        }
        try {
            lockedThrow(lock);
        } catch (IllegalStateException e) {
            System.out.println("synchronized method released " + !Thread.holdsLock(lock) + " " + e.getMessage());
        }
        Thread other = new Thread(new Runnable() {
            public void run() {
                synchronized (lock) {
                    attempts++;
                }
            }
        });
        other.start();
        try {
            other.join();
        } catch (InterruptedException e) {
            System.out.println("interrupted");
        }
        System.out.println("another thread took the lock; attempts " + attempts);
    }

    static void lockedThrow(Object lock) {
        synchronized (lock) {
            lockedMethod();
        }
    }

    static synchronized void lockedMethod() {
        throw new IllegalStateException("from synchronized method, holds class lock "
            + Thread.holdsLock(MachineExceptions.class));
    }

    public static void main(String[] args) {
        nulls();
        casts();
        arrays();
        arithmetic();
        unwinding();
    }
}
