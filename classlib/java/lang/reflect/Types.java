package java.lang.reflect;

import ixo.sys.Wrapper;

/** Descriptors to Classes, and values to and from the Wrappers that the machine moves them in. */
final class Types {
    private Types() {
    }

    /** The Classes of the parameters of a method descriptor. */
    static Class<?>[] parameterTypes(String descriptor, ClassLoader loader) {
        int count = 0;
        for (int at = 1; descriptor.charAt(at) != ')'; at = typeEnd(descriptor, at)) {
            count++;
        }
        Class<?>[] types = new Class<?>[count];
        int at = 1;
        for (int i = 0; i < count; i++) {
            int end = typeEnd(descriptor, at);
            types[i] = typeOf(descriptor.substring(at, end), loader);
            at = end;
        }
        return types;
    }

    /** The Class of the type after ')' of a method descriptor. */
    static Class<?> returnType(String descriptor, ClassLoader loader) {
        return typeOf(descriptor.substring(descriptor.indexOf(')') + 1), loader);
    }

    /** The Class of one field descriptor. */
    static Class<?> typeOf(String descriptor, ClassLoader loader) {
        char letter = descriptor.charAt(0);
        if (letter == 'L') {
            return classNamed(descriptor.substring(1, descriptor.length() - 1).replace('/', '.'), loader);
        }
        if (letter == '[') {
            return classNamed(descriptor.replace('/', '.'), loader);
        }
        return Class.forPrimitive(letter);
    }

    /** The index after the field descriptor that starts at the index. */
    private static int typeEnd(String descriptor, int at) {
        while (descriptor.charAt(at) == '[') {
            at++;
        }
        return descriptor.charAt(at) == 'L' ? descriptor.indexOf(';', at) + 1 : at + 1;
    }

    private static Class<?> classNamed(String name, ClassLoader loader) {
        try {
            return Class.forName(name);
        } catch (Exception notVisible) {
            // A class of the member's own loader.
        }
        if (loader != null) {
            try {
                return loader.loadClass(name);
            } catch (Exception notLoaded) {
                // Reported below.
            }
        }
        throw new NoClassDefFoundError(name);
    }

    /** The name of a type as the JDK prints it in member texts: "int", "java.lang.String[]". */
    static String typeName(Class<?> type) {
        if (type.isArray()) {
            return typeName(type.getComponentType()) + "[]";
        }
        return type.getName();
    }

    /** The type names separated by commas. */
    static String typeList(Class<?>[] types) {
        StringBuilder text = new StringBuilder();
        for (int i = 0; i < types.length; i++) {
            if (i > 0) {
                text.append(',');
            }
            text.append(typeName(types[i]));
        }
        return text.toString();
    }

    /** Wrappers for the arguments, checked against the parameter types and widened as the JDK allows. */
    static Object[] wrapArguments(Class<?>[] types, Object[] arguments) {
        int given = arguments == null ? 0 : arguments.length;
        if (given != types.length) {
            throw new IllegalArgumentException("wrong number of arguments");
        }
        Object[] wrappers = new Object[given];
        for (int i = 0; i < given; i++) {
            if (arguments[i] == null && types[i].isPrimitive()) {
                // No message, as the JDK's.
                throw new IllegalArgumentException();
            }
            wrappers[i] = wrap(types[i], arguments[i], "argument type mismatch");
        }
        return wrappers;
    }

    /** A Wrapper of the value converted to the type; IllegalArgumentException with the message when it cannot be. */
    static Wrapper wrap(Class<?> type, Object value, String mismatch) {
        Wrapper wrapper = new Wrapper();
        if (!type.isPrimitive()) {
            if (value != null && !type.isInstance(value)) {
                throw new IllegalArgumentException(mismatch);
            }
            wrapper.type = 'L';
            wrapper.object = value;
            return wrapper;
        }
        char letter = letterOf(type);
        char from = value == null ? 'V' : letterOfBox(value);
        if (!widens(from, letter)) {
            throw new IllegalArgumentException(mismatch);
        }
        wrapper.type = letter;
        if (letter == 'F' || letter == 'D') {
            wrapper.doubleValue = from == 'F' || from == 'D' ? ((Number) value).doubleValue() : longOf(from, value);
            if (letter == 'F') {
                wrapper.doubleValue = (float) wrapper.doubleValue;
            }
        } else {
            wrapper.longValue = longOf(from, value);
        }
        return wrapper;
    }

    private static long longOf(char from, Object value) {
        switch (from) {
            case 'Z':
                return ((Boolean) value).booleanValue() ? 1 : 0;
            case 'C':
                return ((Character) value).charValue();
            default:
                return ((Number) value).longValue();
        }
    }

    /** Whether a value of the primitive type `from` converts to `to` by identity or widening. */
    static boolean widens(char from, char to) {
        if (from == to) {
            return from != 'V';
        }
        switch (to) {
            case 'S':
                return from == 'B';
            case 'I':
                return from == 'B' || from == 'S' || from == 'C';
            case 'J':
                return widens(from, 'I') || from == 'I';
            case 'F':
                return widens(from, 'J') || from == 'J';
            case 'D':
                return widens(from, 'F') || from == 'F';
            default:
                return false;
        }
    }

    /** The descriptor letter of a primitive type's Class. */
    static char letterOf(Class<?> type) {
        String name = type.getName();
        if (name.equals("boolean")) {
            return 'Z';
        }
        if (name.equals("long")) {
            return 'J';
        }
        return Character.toUpperCase(name.charAt(0));
    }

    /** The primitive type letter a box holds; 'L' for anything else. */
    private static char letterOfBox(Object value) {
        if (value instanceof Integer) {
            return 'I';
        }
        if (value instanceof Long) {
            return 'J';
        }
        if (value instanceof Double) {
            return 'D';
        }
        if (value instanceof Float) {
            return 'F';
        }
        if (value instanceof Short) {
            return 'S';
        }
        if (value instanceof Byte) {
            return 'B';
        }
        if (value instanceof Character) {
            return 'C';
        }
        return value instanceof Boolean ? 'Z' : 'L';
    }

    /** The value a Wrapper holds, primitives boxed; null for void. */
    static Object unwrap(Wrapper wrapper) {
        switch (wrapper.type) {
            case 'Z':
                return Boolean.valueOf(wrapper.longValue != 0);
            case 'B':
                return Byte.valueOf((byte) wrapper.longValue);
            case 'C':
                return Character.valueOf((char) wrapper.longValue);
            case 'S':
                return Short.valueOf((short) wrapper.longValue);
            case 'I':
                return Integer.valueOf((int) wrapper.longValue);
            case 'J':
                return Long.valueOf(wrapper.longValue);
            case 'F':
                return Float.valueOf((float) wrapper.doubleValue);
            case 'D':
                return Double.valueOf(wrapper.doubleValue);
            case 'V':
                return null;
            default:
                return wrapper.object;
        }
    }
}
