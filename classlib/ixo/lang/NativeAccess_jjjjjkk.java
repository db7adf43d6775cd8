package ixo.lang;

/**
 * Reads and writes fields of any object by name, past the language's access
 * rules, and makes instances of a class, running its no-argument constructor
 * whatever its visibility when asked. Each form reaches only fields of its
 * own kind: the int forms fields of int, short, char, byte, boolean and float
 * (as its bits), the object forms reference fields, which take only null or
 * an object of the field's type; long and double fields are out of reach. A
 * field that is missing or out of reach reads as 0 or null and is not
 * written.
 */
public final class NativeAccess_jjjjjkk {
    /** The class record of the class that newInstance makes (field 1, read by the machine). */
    private int record;

    /** Access to instances of the class (none for interfaces, primitive and array types). */
    public NativeAccess_jjjjjkk(Class<?> type) {
        record = intFieldByName_aaaaaaaaaZaZaZaaZaZaZaaZaZaZaaZZc(type, 0, true, null);
    }

    public static int getInt(Object object, String field) {
        return intFieldByName_aaaaaaaaaZaZaZaaZaZaZaaZaZaZaaZZc(object, 0, true, field);
    }

    /** Writes the value, narrowed to the field's type; answers what the field holds afterwards. */
    public static int setInt(Object object, String field, int value) {
        return intFieldByName_aaaaaaaaaZaZaZaaZaZaZaaZaZaZaaZZc(object, value, false, field);
    }

    public static Object getObject(Object object, String field) {
        return objectFieldByName_dddddddddddddddddddddeeeee(object, null, true, field);
    }

    /** Writes the value when it fits the field's type; answers what the field holds afterwards. */
    public static Object setObject(Object object, String field, Object value) {
        return objectFieldByName_dddddddddddddddddddddeeeee(object, value, false, field);
    }

    /** The native peer word of a class-library object (its first field), 0 when it has none. */
    public static int getPeer(Object object) {
        return intFieldByName_aaaaaaaaaZaZaZaaZaZaZaaZaZaZaaZZc(object, 0, true, null);
    }

    public static int setPeer(Object object, int peer) {
        return intFieldByName_aaaaaaaaaZaZaZaaZaZaZaaZaZaZaaZZc(object, peer, false, null);
    }

    /** A new instance, or null for an abstract class; with construct, after its no-argument constructor ran. */
    public Object newInstance(boolean construct) {
        return newInstance_ZZZZZZZZZaZaaZaZaZZe(construct);
    }
}
