package java.lang.reflect;

/** What Method and Constructor share: parameters, declared exceptions, modifiers. */
public abstract class Executable extends AccessibleObject implements Member {
    // The bits of the access flags that the JDK reports as modifiers.
    static final int MODIFIERS = 0x0D3F;

    private final String descriptor;
    private final Class<?> declaringClass;
    private Class<?>[] parameterTypes;

    Executable(String descriptor, Class<?> declaringClass) {
        this.descriptor = descriptor;
        this.declaringClass = declaringClass;
    }

    public Class<?> getDeclaringClass() {
        return declaringClass;
    }

    public Class<?>[] getParameterTypes() {
        if (parameterTypes == null) {
            parameterTypes = Types.parameterTypes(descriptor, declaringClass.getClassLoader());
        }
        return (Class<?>[]) parameterTypes.clone();
    }

    public int getParameterCount() {
        return getParameterTypes().length;
    }

    public Class<?>[] getExceptionTypes() {
        return exceptionTypes();
    }

    abstract Class<?>[] exceptionTypes();

    String descriptor() {
        return descriptor;
    }

    /** "(" parameter types ")" and, when there are any, " throws " and the exception types. */
    String signatureTail() {
        String tail = "(" + Types.typeList(getParameterTypes()) + ")";
        Class<?>[] exceptions = getExceptionTypes();
        return exceptions.length == 0 ? tail : tail + " throws " + Types.typeList(exceptions);
    }

    /** The modifiers' text followed by a blank, or nothing. */
    String modifierPrefix() {
        String text = Modifier.toString(getModifiers());
        return text.length() == 0 ? "" : text + " ";
    }
}
