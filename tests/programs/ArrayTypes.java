import java.io.Serializable;

// Which arrays pass as which types: every array is an Object, a Cloneable
// and a Serializable, so an array of arrays is also an array of each of
// them, level by level. Each subject is put to each target type in six
// ways that must agree: instanceof, a cast, a store into an array of the
// target type, System.arraycopy into one, Class.isInstance and
// Class.isAssignableFrom.
public class ArrayTypes {
    static class Sheep implements Cloneable {
    }

    static class Lamb extends Sheep implements Serializable {
    }

    abstract static class Target {
        final String name;
        final Class<?> type;

        Target(String name, Class<?> type) {
            this.name = name;
            this.type = type;
        }

        abstract boolean test(Object o);

        abstract Object cast(Object o);

        /** A one-element array whose element type is the target type. */
        abstract Object[] holder();
    }

    static final Target[] TARGETS = {
        new Target("Object", Object.class) {
            boolean test(Object o) { return o instanceof Object; }
            Object cast(Object o) { return (Object) o; }
            Object[] holder() { return new Object[1]; }
        },
        new Target("Cloneable", Cloneable.class) {
            boolean test(Object o) { return o instanceof Cloneable; }
            Object cast(Object o) { return (Cloneable) o; }
            Object[] holder() { return new Cloneable[1]; }
        },
        new Target("Serializable", Serializable.class) {
            boolean test(Object o) { return o instanceof Serializable; }
            Object cast(Object o) { return (Serializable) o; }
            Object[] holder() { return new Serializable[1]; }
        },
        new Target("Object[]", Object[].class) {
            boolean test(Object o) { return o instanceof Object[]; }
            Object cast(Object o) { return (Object[]) o; }
            Object[] holder() { return new Object[1][]; }
        },
        new Target("Cloneable[]", Cloneable[].class) {
            boolean test(Object o) { return o instanceof Cloneable[]; }
            Object cast(Object o) { return (Cloneable[]) o; }
            Object[] holder() { return new Cloneable[1][]; }
        },
        new Target("Serializable[]", Serializable[].class) {
            boolean test(Object o) { return o instanceof Serializable[]; }
            Object cast(Object o) { return (Serializable[]) o; }
            Object[] holder() { return new Serializable[1][]; }
        },
        new Target("Object[][]", Object[][].class) {
            boolean test(Object o) { return o instanceof Object[][]; }
            Object cast(Object o) { return (Object[][]) o; }
            Object[] holder() { return new Object[1][][]; }
        },
        new Target("Cloneable[][]", Cloneable[][].class) {
            boolean test(Object o) { return o instanceof Cloneable[][]; }
            Object cast(Object o) { return (Cloneable[][]) o; }
            Object[] holder() { return new Cloneable[1][][]; }
        },
        new Target("Serializable[][]", Serializable[][].class) {
            boolean test(Object o) { return o instanceof Serializable[][]; }
            Object cast(Object o) { return (Serializable[][]) o; }
            Object[] holder() { return new Serializable[1][][]; }
        },
        new Target("Cloneable[][][]", Cloneable[][][].class) {
            boolean test(Object o) { return o instanceof Cloneable[][][]; }
            Object cast(Object o) { return (Cloneable[][][]) o; }
            Object[] holder() { return new Cloneable[1][][][]; }
        },
        new Target("Comparable[][][]", Comparable[][][].class) {
            boolean test(Object o) { return o instanceof Comparable[][][]; }
            Object cast(Object o) { return (Comparable[][][]) o; }
            Object[] holder() { return new Comparable[1][][][]; }
        },
        new Target("int[]", int[].class) {
            boolean test(Object o) { return o instanceof int[]; }
            Object cast(Object o) { return (int[]) o; }
            Object[] holder() { return new int[1][]; }
        },
        new Target("int[][]", int[][].class) {
            boolean test(Object o) { return o instanceof int[][]; }
            Object cast(Object o) { return (int[][]) o; }
            Object[] holder() { return new int[1][][]; }
        },
        new Target("Sheep[]", Sheep[].class) {
            boolean test(Object o) { return o instanceof Sheep[]; }
            Object cast(Object o) { return (Sheep[]) o; }
            Object[] holder() { return new Sheep[1][]; }
        },
        new Target("Sheep[][]", Sheep[][].class) {
            boolean test(Object o) { return o instanceof Sheep[][]; }
            Object cast(Object o) { return (Sheep[][]) o; }
            Object[] holder() { return new Sheep[1][][]; }
        },
    };

    static final String[] SUBJECT_NAMES = {
        "int[]", "byte[]", "int[][]", "int[][][]", "String[][][]", "Object[]", "Object[][]", "Cloneable[]",
        "Serializable[][]", "Sheep", "Sheep[]", "Lamb[]", "Lamb[][]",
    };

    static Object[] subjects() {
        return new Object[] {
            new int[2], new byte[1], new int[2][3], new int[1][1][1], new String[1][1][1], new Object[1],
            new Object[1][1], new Cloneable[1], new Serializable[1][1], new Sheep(), new Sheep[1], new Lamb[1],
            new Lamb[1][1],
        };
    }

    static String tryCast(Target target, Object o) {
        try {
            target.cast(o);
            return "yes";
        } catch (ClassCastException e) {
            return "no";
        }
    }

    static String tryStore(Target target, Object o) {
        try {
            target.holder()[0] = o;
            return "yes";
        } catch (ArrayStoreException e) {
            return "no";
        }
    }

    static String tryCopy(Target target, Object o) {
        try {
            System.arraycopy(new Object[] {o}, 0, target.holder(), 0, 1);
            return "yes";
        } catch (ArrayStoreException e) {
            return "no";
        }
    }

    static String yesNo(boolean b) {
        return b ? "yes" : "no";
    }

    public static void main(String[] args) {
        System.out.println("subject -> target: instanceof cast store arraycopy isInstance isAssignableFrom");
        Object[] subjects = subjects();
        for (int s = 0; s < subjects.length; s++) {
            Object o = subjects[s];
            for (int t = 0; t < TARGETS.length; t++) {
                Target target = TARGETS[t];
                System.out.println(SUBJECT_NAMES[s] + " -> " + target.name + ": " + yesNo(target.test(o)) + " "
                        + tryCast(target, o) + " " + tryStore(target, o) + " " + tryCopy(target, o) + " "
                        + yesNo(target.type.isInstance(o)) + " " + yesNo(target.type.isAssignableFrom(o.getClass())));
            }
        }
        // Copies between arrays of arrays, whole ranges at once.
        int[][] grid = {{1, 2}, {3}};
        Cloneable[] cloneables = new Cloneable[2];
        System.arraycopy(grid, 0, cloneables, 0, 2);
        System.out.println("int[][] into Cloneable[]: " + ((int[]) cloneables[1])[0]);
        Serializable[][] serializables = new Serializable[1][];
        System.arraycopy(new int[][][] {grid}, 0, serializables, 0, 1);
        System.out.println("int[][][] into Serializable[][]: " + serializables[0].length);
        try {
            System.arraycopy(new Object[] {grid, "x"}, 0, cloneables, 0, 2);
            System.out.println("a String into Cloneable[]: copied");
        } catch (ArrayStoreException e) {
            System.out.println("a String into Cloneable[]: refused after " + (cloneables[0] == grid ? "one" : "none"));
        }
    }
}
