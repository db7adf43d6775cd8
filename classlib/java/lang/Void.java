package java.lang;

/** The holder of the Class of the type void; it has no instances. */
public final class Void {
    /** The Class of the type void. */
    public static final Class<Void> TYPE = (Class<Void>) Class.forPrimitive('V');

    private Void() {
    }
}
