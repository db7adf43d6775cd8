package java.lang.reflect;

/** How java.lang.Class makes the members of this package from the machine's reflection objects. */
public final class ReflectAccess {
    private ReflectAccess() {
    }

    public static Method method(ixo.reflect.Method method) {
        return new Method(method);
    }

    public static Constructor<?> constructor(ixo.reflect.Constructor constructor) {
        return new Constructor<Object>(constructor);
    }

    public static Field field(ixo.reflect.Field field) {
        return new Field(field);
    }
}
