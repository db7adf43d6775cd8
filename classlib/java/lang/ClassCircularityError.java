package java.lang;

/** A class turned out to be its own superclass, or was needed while it was still being defined. */
public class ClassCircularityError extends LinkageError {
    public ClassCircularityError() {
    }

    public ClassCircularityError(String message) {
        super(message);
    }
}
