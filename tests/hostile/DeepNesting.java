// Nested calls of the machine into the program: class initialisers that
// read each other's fields, and user loaders whose classes extend each
// other, so that defining one makes the machine call loadClass for the
// next. A hundred initialisers and sixty superclasses must run; loaders
// nested far deeper must end with an error (the nesting of class
// definitions has a limit), never with a crash of the machine's own stack.
public class DeepNesting {
    static class C0 { static int v = C1.v + 1; }
    static class C1 { static int v = C2.v + 1; }
    static class C2 { static int v = C3.v + 1; }
    static class C3 { static int v = C4.v + 1; }
    static class C4 { static int v = C5.v + 1; }
    static class C5 { static int v = C6.v + 1; }
    static class C6 { static int v = C7.v + 1; }
    static class C7 { static int v = C8.v + 1; }
    static class C8 { static int v = C9.v + 1; }
    static class C9 { static int v = C10.v + 1; }
    static class C10 { static int v = C11.v + 1; }
    static class C11 { static int v = C12.v + 1; }
    static class C12 { static int v = C13.v + 1; }
    static class C13 { static int v = C14.v + 1; }
    static class C14 { static int v = C15.v + 1; }
    static class C15 { static int v = C16.v + 1; }
    static class C16 { static int v = C17.v + 1; }
    static class C17 { static int v = C18.v + 1; }
    static class C18 { static int v = C19.v + 1; }
    static class C19 { static int v = C20.v + 1; }
    static class C20 { static int v = C21.v + 1; }
    static class C21 { static int v = C22.v + 1; }
    static class C22 { static int v = C23.v + 1; }
    static class C23 { static int v = C24.v + 1; }
    static class C24 { static int v = C25.v + 1; }
    static class C25 { static int v = C26.v + 1; }
    static class C26 { static int v = C27.v + 1; }
    static class C27 { static int v = C28.v + 1; }
    static class C28 { static int v = C29.v + 1; }
    static class C29 { static int v = C30.v + 1; }
    static class C30 { static int v = C31.v + 1; }
    static class C31 { static int v = C32.v + 1; }
    static class C32 { static int v = C33.v + 1; }
    static class C33 { static int v = C34.v + 1; }
    static class C34 { static int v = C35.v + 1; }
    static class C35 { static int v = C36.v + 1; }
    static class C36 { static int v = C37.v + 1; }
    static class C37 { static int v = C38.v + 1; }
    static class C38 { static int v = C39.v + 1; }
    static class C39 { static int v = C40.v + 1; }
    static class C40 { static int v = C41.v + 1; }
    static class C41 { static int v = C42.v + 1; }
    static class C42 { static int v = C43.v + 1; }
    static class C43 { static int v = C44.v + 1; }
    static class C44 { static int v = C45.v + 1; }
    static class C45 { static int v = C46.v + 1; }
    static class C46 { static int v = C47.v + 1; }
    static class C47 { static int v = C48.v + 1; }
    static class C48 { static int v = C49.v + 1; }
    static class C49 { static int v = C50.v + 1; }
    static class C50 { static int v = C51.v + 1; }
    static class C51 { static int v = C52.v + 1; }
    static class C52 { static int v = C53.v + 1; }
    static class C53 { static int v = C54.v + 1; }
    static class C54 { static int v = C55.v + 1; }
    static class C55 { static int v = C56.v + 1; }
    static class C56 { static int v = C57.v + 1; }
    static class C57 { static int v = C58.v + 1; }
    static class C58 { static int v = C59.v + 1; }
    static class C59 { static int v = C60.v + 1; }
    static class C60 { static int v = C61.v + 1; }
    static class C61 { static int v = C62.v + 1; }
    static class C62 { static int v = C63.v + 1; }
    static class C63 { static int v = C64.v + 1; }
    static class C64 { static int v = C65.v + 1; }
    static class C65 { static int v = C66.v + 1; }
    static class C66 { static int v = C67.v + 1; }
    static class C67 { static int v = C68.v + 1; }
    static class C68 { static int v = C69.v + 1; }
    static class C69 { static int v = C70.v + 1; }
    static class C70 { static int v = C71.v + 1; }
    static class C71 { static int v = C72.v + 1; }
    static class C72 { static int v = C73.v + 1; }
    static class C73 { static int v = C74.v + 1; }
    static class C74 { static int v = C75.v + 1; }
    static class C75 { static int v = C76.v + 1; }
    static class C76 { static int v = C77.v + 1; }
    static class C77 { static int v = C78.v + 1; }
    static class C78 { static int v = C79.v + 1; }
    static class C79 { static int v = C80.v + 1; }
    static class C80 { static int v = C81.v + 1; }
    static class C81 { static int v = C82.v + 1; }
    static class C82 { static int v = C83.v + 1; }
    static class C83 { static int v = C84.v + 1; }
    static class C84 { static int v = C85.v + 1; }
    static class C85 { static int v = C86.v + 1; }
    static class C86 { static int v = C87.v + 1; }
    static class C87 { static int v = C88.v + 1; }
    static class C88 { static int v = C89.v + 1; }
    static class C89 { static int v = C90.v + 1; }
    static class C90 { static int v = C91.v + 1; }
    static class C91 { static int v = C92.v + 1; }
    static class C92 { static int v = C93.v + 1; }
    static class C93 { static int v = C94.v + 1; }
    static class C94 { static int v = C95.v + 1; }
    static class C95 { static int v = C96.v + 1; }
    static class C96 { static int v = C97.v + 1; }
    static class C97 { static int v = C98.v + 1; }
    static class C98 { static int v = C99.v + 1; }
    static class C99 { static int v = 1; }

    // Defines Link<n> as an empty class extending Link<n + 1>, the last one
    // extending Object: defining one makes the machine load the next.
    static class ChainLoader extends ClassLoader {
        final int length;

        ChainLoader(int length) {
            this.length = length;
        }

        protected Class<?> findClass(String name) throws ClassNotFoundException {
            if (!name.startsWith("Link")) {
                throw new ClassNotFoundException(name);
            }
            int n = Integer.parseInt(name.substring(4));
            return define(name, n + 1 < length ? "Link" + (n + 1) : "java/lang/Object");
        }

        Class<?> define(String name, String superName) {
            byte[] bytes = emptyClass(name, superName);
            return defineClass(name, bytes, 0, bytes.length);
        }
    }

    // Loader n defines Sub<n> extending Sup<n>; before it defines Sup<n>,
    // which the machine asks it for while defining Sub<n>, it has loader
    // n - 1 define Sub<n - 1>. The hierarchy stays two deep, the nesting
    // grows by one a loader.
    static class NestingLoader extends ChainLoader {
        NestingLoader(int n) {
            super(n);
        }

        protected Class<?> findClass(String name) throws ClassNotFoundException {
            if (name.equals("Sub" + length)) {
                return define(name, "Sup" + length);
            }
            if (!name.equals("Sup" + length)) {
                throw new ClassNotFoundException(name);
            }
            if (length > 0) {
                new NestingLoader(length - 1).loadClass("Sub" + (length - 1));
            }
            return define(name, "java/lang/Object");
        }
    }

    static int put(byte[] bytes, int at, int value, int size) {
        for (int i = size - 1; i >= 0; i--) {
            bytes[at++] = (byte) (value >>> (8 * i));
        }
        return at;
    }

    // A Utf8 entry at index `index` and a Class entry after it naming it.
    static int putName(byte[] bytes, int at, int index, String name) {
        at = put(bytes, at, 1, 1);
        at = put(bytes, at, name.length(), 2);
        for (int i = 0; i < name.length(); i++) {
            bytes[at++] = (byte) name.charAt(i);
        }
        at = put(bytes, at, 7, 1);
        return put(bytes, at, index, 2);
    }

    // A class file of version 49 with the constant pool {name, Class name,
    // super, Class super} and nothing else.
    static byte[] emptyClass(String name, String superName) {
        byte[] bytes = new byte[10 + 6 + name.length() + 6 + superName.length() + 14];
        int at = put(bytes, 0, 0xCAFEBABE, 4);
        at = put(bytes, at, 49, 4);
        at = put(bytes, at, 5, 2);
        at = putName(bytes, at, 1, name);
        at = putName(bytes, at, 3, superName);
        at = put(bytes, at, 0x21, 2);
        at = put(bytes, at, 2, 2);
        at = put(bytes, at, 4, 2);
        return bytes;
    }

    static String chain(ChainLoader loader, String first) {
        try {
            Class<?> start = loader.loadClass(first);
            int depth = 0;
            for (Class<?> c = start; c != Object.class; c = c.getSuperclass()) {
                depth++;
            }
            return "depth " + depth;
        } catch (Throwable t) {
            return t.getClass().getName();
        }
    }

    public static void main(String[] args) {
        System.out.println("initialiser chain: " + C0.v);
        System.out.println("superclasses loaded in a chain of 60: " + chain(new ChainLoader(60), "Link0"));
        System.out.println("loaders nested 200000 deep: " + chain(new NestingLoader(200000), "Sub200000"));
    }
}
