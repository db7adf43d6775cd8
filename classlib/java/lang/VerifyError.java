package java.lang;

/** The code of a method does not pass the machine's check before its first run. */
public class VerifyError extends LinkageError {
    public VerifyError() {
    }

    public VerifyError(String message) {
        super(message);
    }
}
