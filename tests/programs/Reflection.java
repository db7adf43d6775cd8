import java.lang.reflect.Constructor;
import java.lang.reflect.Field;
import java.lang.reflect.InvocationTargetException;
import java.lang.reflect.Method;
import java.lang.reflect.Modifier;

// Reflection over classes of the program and of the library: names, types and
// modifiers, members listed and looked up, methods and constructors invoked,
// fields read and written, and a class defined from bytes by a class loader
// of the program's own. Member lists are printed sorted, since their order is
// not fixed.
public class Reflection {
    public interface Shape {
        double area();
    }

    public static class Base {
        public int id = 7;
        public static String kind = "base";

        public String describe() {
            return "base " + id;
        }
    }

    public static class Point extends Base implements Shape, Comparable<Point> {
        public int x;
        public long y;
        public double weight = 1.5;
        public static int created;
        private String label = "secret";
        public final char mark = 'p';

        public Point() {
            this(0, 0);
        }

        public Point(int x, long y) {
            this.x = x;
            this.y = y;
            created++;
        }

        private Point(String label) {
            this.label = label;
        }

        public double area() {
            return 0;
        }

        public int compareTo(Point other) {
            return Integer.compare(x, other.x);
        }

        public String describe() {
            return "point " + x + "," + y;
        }

        public static long combine(int a, long b, double c, String d) {
            return a + b + (long) c + d.length();
        }

        public float scaled(float factor, short by, byte offset, char letter, boolean negate) {
            float value = x * factor * by + offset + letter;
            return negate ? -value : value;
        }

        public void fail(String why) throws java.io.IOException {
            throw new IllegalStateException(why);
        }

        private String hidden() {
            return "hidden " + label;
        }
    }

    // The class file of this class, compiled by `javac -g:none -source 8
    // -target 8`, is the literal below (its source is not part of the
    // program, so only the loader can give the class):
    //   public class Greeter {
    //       private final String greeting;
    //       public Greeter() { greeting = "Hello"; }
    //       public String greet(String who) { return greeting + ", " + who + "!"; }
    //       public static int twice(int value) { return 2 * value; }
    //   }
    static final byte[] GREETER = {
            -54, -2, -70, -66, 0, 0, 0, 52, 0, 35, 10, 0, 2, 0, 3, 7, 0, 4, 12, 0, 5, 0, 6, 1, 0, 16, 106, 97, 118,
            97, 47, 108, 97, 110, 103, 47, 79, 98, 106, 101, 99, 116, 1, 0, 6, 60, 105, 110, 105, 116, 62, 1, 0, 3,
            40, 41, 86, 8, 0, 8, 1, 0, 5, 72, 101, 108, 108, 111, 9, 0, 10, 0, 11, 7, 0, 12, 12, 0, 13, 0, 14, 1, 0,
            7, 71, 114, 101, 101, 116, 101, 114, 1, 0, 8, 103, 114, 101, 101, 116, 105, 110, 103, 1, 0, 18, 76, 106,
            97, 118, 97, 47, 108, 97, 110, 103, 47, 83, 116, 114, 105, 110, 103, 59, 7, 0, 16, 1, 0, 23, 106, 97, 118,
            97, 47, 108, 97, 110, 103, 47, 83, 116, 114, 105, 110, 103, 66, 117, 105, 108, 100, 101, 114, 10, 0, 15,
            0, 3, 10, 0, 15, 0, 19, 12, 0, 20, 0, 21, 1, 0, 6, 97, 112, 112, 101, 110, 100, 1, 0, 45, 40, 76, 106, 97,
            118, 97, 47, 108, 97, 110, 103, 47, 83, 116, 114, 105, 110, 103, 59, 41, 76, 106, 97, 118, 97, 47, 108,
            97, 110, 103, 47, 83, 116, 114, 105, 110, 103, 66, 117, 105, 108, 100, 101, 114, 59, 8, 0, 23, 1, 0, 2,
            44, 32, 8, 0, 25, 1, 0, 1, 33, 10, 0, 15, 0, 27, 12, 0, 28, 0, 29, 1, 0, 8, 116, 111, 83, 116, 114, 105,
            110, 103, 1, 0, 20, 40, 41, 76, 106, 97, 118, 97, 47, 108, 97, 110, 103, 47, 83, 116, 114, 105, 110, 103,
            59, 1, 0, 4, 67, 111, 100, 101, 1, 0, 5, 103, 114, 101, 101, 116, 1, 0, 38, 40, 76, 106, 97, 118, 97, 47,
            108, 97, 110, 103, 47, 83, 116, 114, 105, 110, 103, 59, 41, 76, 106, 97, 118, 97, 47, 108, 97, 110, 103,
            47, 83, 116, 114, 105, 110, 103, 59, 1, 0, 5, 116, 119, 105, 99, 101, 1, 0, 4, 40, 73, 41, 73, 0, 33, 0,
            10, 0, 2, 0, 0, 0, 1, 0, 18, 0, 13, 0, 14, 0, 0, 0, 3, 0, 1, 0, 5, 0, 6, 0, 1, 0, 30, 0, 0, 0, 23, 0, 2,
            0, 1, 0, 0, 0, 11, 42, -73, 0, 1, 42, 18, 7, -75, 0, 9, -79, 0, 0, 0, 0, 0, 1, 0, 31, 0, 32, 0, 1, 0, 30,
            0, 0, 0, 44, 0, 2, 0, 2, 0, 0, 0, 32, -69, 0, 15, 89, -73, 0, 17, 42, -76, 0, 9, -74, 0, 18, 18, 22, -74,
            0, 18, 43, -74, 0, 18, 18, 24, -74, 0, 18, -74, 0, 26, -80, 0, 0, 0, 0, 0, 9, 0, 33, 0, 34, 0, 1, 0, 30,
            0, 0, 0, 16, 0, 2, 0, 1, 0, 0, 0, 4, 5, 26, 104, -84, 0, 0, 0, 0, 0, 0
    };

    static class BytesLoader extends ClassLoader {
        int definitions;

        protected Class<?> findClass(String name) throws ClassNotFoundException {
            if (!name.equals("Greeter")) {
                throw new ClassNotFoundException(name);
            }
            definitions++;
            return defineClass(name, GREETER, 0, GREETER.length);
        }

        Class<?> defineBadRange(int offset, int length) {
            return defineClass("Greeter", GREETER, offset, length);
        }

        Class<?> findLoaded(String name) {
            return findLoadedClass(name);
        }
    }

    // The primitive types' Classes, read from the boxes' TYPE fields; one
    // Class object per type however it is reached.
    static final Class<?> INT = int.class;
    static final Class<?> LONG = long.class;
    static final Class<?> DOUBLE = double.class;
    static final Class<?> FLOAT = float.class;
    static final Class<?> SHORT = short.class;
    static final Class<?> BYTE = byte.class;
    static final Class<?> CHAR = char.class;
    static final Class<?> BOOLEAN = boolean.class;

    public static void main(String[] args) throws Exception {
        names();
        members();
        invocation();
        construction();
        fields();
        loader();
    }

    static void names() throws Exception {
        System.out.println("-- names");
        Class<?> dotted = Class.forName("java.lang.String");
        System.out.println(dotted.getName() + " " + (dotted == String.class) + " " + (dotted == "".getClass()));
        System.out.println(Class.forName("[I") == int[].class);
        System.out.println(Class.forName("[Ljava.lang.String;") == String[].class);
        System.out.println(Class.forName("[[D").getName() + " " + Class.forName("[[D").getComponentType().getName());
        System.out.println(int.class + " " + (int.class == int[].class.getComponentType()) + " " + void.class.getName()
                           + " " + Integer.TYPE.isPrimitive() + " " + Character.TYPE + " " + Void.TYPE);
        for (String name : new String[] {"no.such.Thing", "[Lno.such.Thing;", "[Q", "", "java.lang.String;"}) {
            try {
                Class.forName(name);
                System.out.println("found " + name);
            } catch (ClassNotFoundException expected) {
                // The JDK names some of these otherwise than as asked.
                System.out.println("not found: " + (name.startsWith("no") ? expected.getMessage() : name));
            }
        }
        Class<?>[] types = {INT, BOOLEAN, String[].class, int[][].class, Point.class,
                Shape.class, Object.class};
        for (Class<?> type : types) {
            System.out.println(type.getName() + " primitive " + type.isPrimitive() + " array " + type.isArray()
                    + " interface " + type.isInterface() + " public " + Modifier.isPublic(type.getModifiers())
                    + " abstract " + Modifier.isAbstract(type.getModifiers()) + " super "
                    + (type.getSuperclass() == null ? "null" : type.getSuperclass().getName()));
        }
        System.out.println(Integer.toHexString(INT.getModifiers()) + " "
                + Integer.toHexString(String[].class.getModifiers()));
        System.out.println(int[].class.getComponentType() + " " + String[].class.getComponentType());
        for (Class<?> implemented : Point.class.getInterfaces()) {
            System.out.println("implements " + implemented.getName());
        }
        Class<?>[] typesWithoutRecord = {int[].class, String[].class, int[][].class, INT};
        for (Class<?> type : typesWithoutRecord) {
            StringBuilder names = new StringBuilder(type.getName()).append(" implements");
            for (Class<?> implemented : type.getInterfaces()) {
                names.append(' ').append(implemented.getName());
            }
            System.out.println(names);
        }
        System.out.println(Shape.class.isAssignableFrom(Point.class) + " " + Point.class.isAssignableFrom(Base.class)
                + " " + Object[].class.isAssignableFrom(String[].class) + " "
                + Object[].class.isAssignableFrom(int[].class) + " " + Object.class.isAssignableFrom(int[].class)
                + " " + INT.isAssignableFrom(INT) + " " + Comparable.class.isInstance("text") + " "
                + Base.class.isInstance(null));
        System.out.println(Point.class.getClassLoader() == Reflection.class.getClassLoader());
        System.out.println(String.class.getClassLoader() == null);
    }

    static void members() throws Exception {
        System.out.println("-- members");
        String[] declared = new String[Point.class.getDeclaredMethods().length];
        for (int i = 0; i < declared.length; i++) {
            declared[i] = Point.class.getDeclaredMethods()[i].toString();
        }
        printSorted(declared);
        int inherited = 0;
        for (Method method : Point.class.getMethods()) {
            if (method.getDeclaringClass() == Base.class) {
                inherited++;
            }
            if (method.getName().equals("describe")) {
                System.out.println("describe from " + method.getDeclaringClass().getName());
            }
        }
        System.out.println("inherited from Base " + inherited);
        String[] fields = new String[Point.class.getDeclaredFields().length];
        for (int i = 0; i < fields.length; i++) {
            fields[i] = Point.class.getDeclaredFields()[i].toString();
        }
        printSorted(fields);
        String[] publicFields = new String[Point.class.getFields().length];
        for (int i = 0; i < publicFields.length; i++) {
            publicFields[i] = Point.class.getFields()[i].getName();
        }
        printSorted(publicFields);
        String[] constructors = new String[Point.class.getDeclaredConstructors().length];
        for (int i = 0; i < constructors.length; i++) {
            constructors[i] = Point.class.getDeclaredConstructors()[i].toString();
        }
        printSorted(constructors);
        System.out.println("public constructors " + Point.class.getConstructors().length);
        Method combine = Point.class.getMethod("combine", INT, LONG, DOUBLE, String.class);
        System.out.println(combine.getName() + " returns " + combine.getReturnType() + " params "
                + combine.getParameterTypes().length + " static " + Modifier.isStatic(combine.getModifiers()));
        Method fail = Point.class.getMethod("fail", String.class);
        System.out.println("throws " + fail.getExceptionTypes()[0].getName() + " of "
                + fail.getExceptionTypes().length);
        System.out.println(Point.class.getField("mark").getType() + " " + Point.class.getField("y").getType());
        for (String name : new String[] {"missing", "hidden"}) {
            try {
                Point.class.getMethod(name);
            } catch (NoSuchMethodException expected) {
                System.out.println("no method " + expected.getMessage());
            }
        }
        try {
            Point.class.getField("label");
        } catch (NoSuchFieldException expected) {
            System.out.println("no public field " + expected.getMessage());
        }
    }

    static void invocation() throws Exception {
        System.out.println("-- invocation");
        Method combine = Point.class.getMethod("combine", INT, LONG, DOUBLE, String.class);
        System.out.println(combine.invoke(null, 1, 2L, 3.75, "four"));
        // Arguments widen as in the JDK: a Byte for the int, an Integer for the long.
        System.out.println(combine.invoke(null, (byte) 5, 6, 7.0f, "x"));
        Point point = new Point(3, 4);
        Method scaled = Point.class.getMethod("scaled", FLOAT, SHORT, BYTE, CHAR,
                BOOLEAN);
        System.out.println(scaled.invoke(point, 0.5f, (short) 2, (byte) 1, 'a', true));
        System.out.println(Point.class.getMethod("describe").invoke(point));
        // Virtual dispatch: Base's method runs as the receiver's class overrides it.
        System.out.println(Base.class.getMethod("describe").invoke(point));
        System.out.println(Point.class.getMethod("area").invoke(point));
        System.out.println(Point.class.getMethod("compareTo", Point.class).invoke(point, new Point(9, 0)));
        try {
            Point.class.getMethod("fail", String.class).invoke(point, "broken");
        } catch (InvocationTargetException wrapped) {
            System.out.println("target threw " + wrapped.getCause().getClass().getName() + ": "
                    + wrapped.getTargetException().getMessage());
        }
        Object[][] badArguments = {{}, {1, 2L, 3.0, "x", "extra"}, {1L, 2L, 3.0, "x"}, {1, 2L, 3.0, 4}, {null, 2L, 3.0, "x"}};
        for (Object[] arguments : badArguments) {
            try {
                combine.invoke(null, arguments);
            } catch (IllegalArgumentException expected) {
                System.out.println("refused " + arguments.length + ": " + expected.getMessage());
            }
        }
        try {
            Point.class.getMethod("describe").invoke("not a point");
        } catch (IllegalArgumentException expected) {
            System.out.println("wrong receiver: " + expected.getMessage());
        }
        try {
            Point.class.getMethod("describe").invoke(null);
        } catch (NullPointerException expected) {
            System.out.println("null receiver");
        }
        Method hidden = Point.class.getDeclaredMethod("hidden");
        try {
            hidden.invoke(point);
        } catch (IllegalAccessException expected) {
            System.out.println("private refused");
        }
        hidden.setAccessible(true);
        System.out.println(hidden.invoke(point));
        Method length = String.class.getMethod("length");
        System.out.println(length.invoke("library") + " " + String.class.getMethod("concat", String.class)
                .invoke("con", "cat"));
    }

    static void construction() throws Exception {
        System.out.println("-- construction");
        int before = Point.created;
        Constructor<Point> make = Point.class.getConstructor(INT, LONG);
        Point made = make.newInstance(10, 20L);
        System.out.println(made.describe() + " " + (Point.created - before));
        Point plain = Point.class.newInstance();
        System.out.println(plain.describe());
        Constructor<Point> secret = Point.class.getDeclaredConstructor(String.class);
        try {
            secret.newInstance("x");
        } catch (IllegalAccessException expected) {
            System.out.println("private constructor refused");
        }
        secret.setAccessible(true);
        System.out.println(secret.newInstance("opened").hidden());
        StringBuilder builder = StringBuilder.class.getConstructor(String.class).newInstance("built");
        System.out.println(builder.append('!'));
        try {
            Shape.class.newInstance();
        } catch (InstantiationException expected) {
            System.out.println("interface not instantiated");
        }
        try {
            make.newInstance(1);
        } catch (IllegalArgumentException expected) {
            System.out.println("constructor refused: " + expected.getMessage());
        }
    }

    static void fields() throws Exception {
        System.out.println("-- fields");
        Point point = new Point(5, 6);
        Field x = Point.class.getField("x");
        Field y = Point.class.getField("y");
        Field weight = Point.class.getField("weight");
        Field id = Point.class.getField("id");
        System.out.println(x.get(point) + " " + x.getInt(point) + " " + x.getLong(point) + " " + x.getDouble(point));
        x.setInt(point, 42);
        y.set(point, 7);
        y.setLong(point, y.getLong(point) * 1000000000000L);
        weight.setDouble(point, weight.getDouble(point) * 3);
        id.set(point, 99);
        System.out.println(point.x + " " + point.y + " " + point.weight + " " + point.id + " " + y.get(point));
        System.out.println(Point.class.getField("mark").getChar(point) + " " + Point.class.getField("mark").getInt(point));
        Field kind = Base.class.getField("kind");
        System.out.println(kind.get(null));
        kind.set(null, "changed");
        System.out.println(Base.kind + " " + Point.class.getField("created").getInt(null));
        Field label = Point.class.getDeclaredField("label");
        try {
            label.get(point);
        } catch (IllegalAccessException expected) {
            System.out.println("private field refused");
        }
        label.setAccessible(true);
        label.set(point, "shown");
        System.out.println(label.get(point));
        Object[][] wrongTargets = {{"a string"}, {new Base()}, {new int[3]}};
        for (Object[] target : wrongTargets) {
            try {
                x.getInt(target[0]);
                System.out.println("read another object's slot");
            } catch (IllegalArgumentException expected) {
                System.out.println("wrong target " + target[0].getClass().getName());
            }
            try {
                x.setInt(target[0], 1);
                System.out.println("wrote another object's slot");
            } catch (IllegalArgumentException expected) {
                System.out.println("wrong target for set " + target[0].getClass().getName());
            }
        }
        System.out.println("id through a Base " + id.getInt(new Base()));
        try {
            x.set(point, "text");
        } catch (IllegalArgumentException expected) {
            System.out.println("wrong value type");
        }
        try {
            x.getBoolean(point);
        } catch (IllegalArgumentException expected) {
            System.out.println("int is not boolean");
        }
        try {
            label.set(point, 3);
        } catch (IllegalArgumentException expected) {
            System.out.println("Integer is not String");
        }
        try {
            Point.class.getField("mark").setChar(point, 'q');
        } catch (IllegalAccessException expected) {
            System.out.println("final refused");
        }
    }

    static void loader() throws Exception {
        System.out.println("-- loader");
        BytesLoader loader = new BytesLoader();
        Class<?> greeter = loader.loadClass("Greeter");
        System.out.println(greeter.getName() + " " + (greeter.getClassLoader() == loader) + " "
                + (loader.loadClass("Greeter") == greeter) + " " + loader.definitions);
        Object instance = greeter.newInstance();
        System.out.println(greeter.getMethod("greet", String.class).invoke(instance, "loader"));
        System.out.println(greeter.getMethod("twice", INT).invoke(null, 21));
        System.out.println(greeter.getDeclaredFields()[0].getName() + " " + greeter.getSuperclass().getName());
        System.out.println(loader.loadClass("java.lang.String") == String.class);
        try {
            Class.forName("Greeter");
            System.out.println("found through the program's loader");
        } catch (ClassNotFoundException expected) {
            System.out.println("not visible: " + expected.getMessage());
        }
        // A class the loader defined itself, without loadClass, is one it
        // has loaded.
        BytesLoader direct = new BytesLoader();
        System.out.println("before defining: " + direct.findLoaded("Greeter"));
        Class<?> defined = direct.defineBadRange(0, GREETER.length);
        System.out.println("defined directly: " + (direct.findLoaded("Greeter") == defined) + " "
                + (direct.loadClass("Greeter") == defined) + " " + direct.definitions);
        int[][] ranges = {{-1, 10}, {0, -1}, {400, 200}, {0, GREETER.length + 1}};
        for (int[] range : ranges) {
            try {
                new BytesLoader().defineBadRange(range[0], range[1]);
            } catch (IndexOutOfBoundsException expected) {
                System.out.println("range " + range[0] + "+" + range[1] + " refused");
            }
        }
    }

    static void printSorted(String[] texts) {
        for (int i = 1; i < texts.length; i++) {
            String text = texts[i];
            int j = i;
            for (; j > 0 && texts[j - 1].compareTo(text) > 0; j--) {
                texts[j] = texts[j - 1];
            }
            texts[j] = text;
        }
        for (String text : texts) {
            System.out.println("  " + text);
        }
    }
}
