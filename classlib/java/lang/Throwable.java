package java.lang;

/**
 * The root of everything that can be thrown. The machine reads the fields by
 * position: the first is the message, the second the text of the stack
 * trace, which it records when the object is made.
 */
public class Throwable {
    private String message;
    private String stackTrace;

    public Throwable() {
    }

    public Throwable(String message) {
        this.message = message;
    }

    public String getMessage() {
        return message;
    }

    /** The class name, then ": " and the message when there is one. */
    public String toString() {
        StringBuffer text = new StringBuffer(getClass().getName());
        if (message != null) {
            text.append(": ").append(message);
        }
        return text.toString();
    }

    /** Records the stack trace again, from the caller on. */
    public Throwable fillInStackTrace() {
        // Passes over the frames of the native and of this method.
        fillInStackTrace(2);
        return this;
    }

    /** Writes toString() and the stack trace to the console. */
    public void printStackTrace() {
        ixo.sys.Vm.print(toString());
        if (stackTrace != null) {
            ixo.sys.Vm.print(stackTrace);
        }
    }
}
