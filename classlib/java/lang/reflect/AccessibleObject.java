package java.lang.reflect;

/** A member whose access checks can be turned off. */
public class AccessibleObject {
    boolean accessible;

    protected AccessibleObject() {
    }

    public void setAccessible(boolean flag) {
        accessible = flag;
    }

    public boolean isAccessible() {
        return accessible;
    }

    /**
     * Refuses a private member unless it was made accessible. Members of
     * other access are reached as from the same package, since the caller
     * is not known here.
     */
    void checkAccess(Class<?> declaring, String member, int modifiers) throws IllegalAccessException {
        if (!accessible && Modifier.isPrivate(modifiers)) {
            throw new IllegalAccessException("cannot access a member of class " + declaring.getName()
                    + " with modifiers \"" + Modifier.toString(modifiers) + "\"");
        }
    }
}
