package java.lang;

/** The class cannot be instantiated: it is abstract, an interface, an array or primitive type. */
public class InstantiationException extends ReflectiveOperationException {
    public InstantiationException() {
    }

    public InstantiationException(String message) {
        super(message);
    }
}
