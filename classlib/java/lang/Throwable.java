package java.lang;

import java.io.PrintStream;

/**
 * The root of everything that can be thrown. The machine reads the fields by
 * position: the first is the message, the second the text of the stack
 * trace, which it records when the object is made (one " \tat " line per
 * frame). The fields after them are the library's own; the machine makes
 * the throwables it raises without a constructor, so they start out empty.
 */
public class Throwable implements java.io.Serializable {
    private static final Throwable[] NO_THROWABLES = new Throwable[0];

    private String message;
    private String stackTrace;
    private Throwable cause;
    /** Whether a constructor or initCause has set the cause (possibly to null). */
    private boolean causeSet;
    private Throwable[] suppressed;

    public Throwable() {
    }

    public Throwable(String message) {
        this.message = message;
    }

    public Throwable(String message, Throwable cause) {
        this.message = message;
        this.cause = cause;
        this.causeSet = true;
    }

    public Throwable(Throwable cause) {
        this(cause == null ? null : cause.toString(), cause);
    }

    /** The stack trace is recorded when the object is made, whatever the flags say. */
    protected Throwable(String message, Throwable cause, boolean enableSuppression, boolean writableStackTrace) {
        this(message, cause);
    }

    public String getMessage() {
        return message;
    }

    public String getLocalizedMessage() {
        return getMessage();
    }

    public synchronized Throwable getCause() {
        return cause;
    }

    /** Sets the cause once, unless a constructor has set it already. */
    public synchronized Throwable initCause(Throwable cause) {
        if (causeSet) {
            String with = cause == null ? "a null" : cause.toString();
            throw new IllegalStateException("Can't overwrite cause with " + with, this);
        }
        if (cause == this) {
            throw new IllegalArgumentException("Self-causation not permitted", this);
        }
        this.cause = cause;
        causeSet = true;
        return this;
    }

    /** Keeps an exception that was thrown while this one was on its way, as try-with-resources does. */
    public final synchronized void addSuppressed(Throwable exception) {
        if (exception == this) {
            throw new IllegalArgumentException("Self-suppression not permitted", exception);
        }
        if (exception == null) {
            throw new NullPointerException("Cannot suppress a null exception.");
        }
        Throwable[] old = suppressed == null ? NO_THROWABLES : suppressed;
        suppressed = new Throwable[old.length + 1];
        System.arraycopy(old, 0, suppressed, 0, old.length);
        suppressed[old.length] = exception;
    }

    public final synchronized Throwable[] getSuppressed() {
        if (suppressed == null) {
            return NO_THROWABLES;
        }
        Throwable[] copy = new Throwable[suppressed.length];
        System.arraycopy(suppressed, 0, copy, 0, copy.length);
        return copy;
    }

    /** The class name, then ": " and the message when there is one. */
    public String toString() {
        String name = getClass().getName();
        String text = getLocalizedMessage();
        return text != null ? name + ": " + text : name;
    }

    /** Records the stack trace again, from the caller on. */
    public Throwable fillInStackTrace() {
        // Passes over the frames of the native and of this method.
        fillInStackTrace(2);
        return this;
    }

    /** Writes the stack trace to System.err. */
    public void printStackTrace() {
        printStackTrace(System.err);
    }

    /**
     * Writes toString(), the frames, then the suppressed exceptions and the
     * chain of causes; frames a cause shares with the trace before it are
     * counted, not repeated.
     */
    public void printStackTrace(PrintStream out) {
        StringBuilder text = new StringBuilder();
        appendTrace(text, "", "", null, new Throwable[] {this});
        synchronized (out) {
            out.print(text.toString());
        }
    }

    /**
     * The trace's lines without the machine's leading space, each "\tat
     * class.method(file:line)", and without the frames of the launcher that
     * called main, which a JDK trace does not show either.
     */
    private String[] frames() {
        String trace = stackTrace == null ? "" : stackTrace;
        int lines = 0;
        for (int i = trace.indexOf('\n'); i >= 0; i = trace.indexOf('\n', i + 1)) {
            lines++;
        }
        String[] frames = new String[lines];
        int start = 0;
        for (int i = 0; i < lines; i++) {
            int end = trace.indexOf('\n', start);
            frames[i] = trace.substring(trace.startsWith(" ", start) ? start + 1 : start, end);
            start = end + 1;
        }
        int shown = lines;
        while (shown > 0 && (frames[shown - 1].startsWith("\tat ixo.sys.RunMainThread.")
                || frames[shown - 1].startsWith("\tat ixo.reflect.Method."))) {
            shown--;
        }
        if (shown == lines) {
            return frames;
        }
        String[] own = new String[shown];
        System.arraycopy(frames, 0, own, 0, shown);
        return own;
    }

    /** Appends this throwable under the caption, then what it suppressed and its cause; seen guards against cycles. */
    private void appendTrace(StringBuilder text, String caption, String prefix, String[] enclosing, Throwable[] seen) {
        text.append(prefix).append(caption).append(this).append('\n');
        String[] frames = frames();
        int shown = frames.length;
        if (enclosing != null) {
            for (int j = enclosing.length - 1; shown > 0 && j >= 0 && frames[shown - 1].equals(enclosing[j]); j--) {
                shown--;
            }
        }
        for (int i = 0; i < shown; i++) {
            text.append(prefix).append(frames[i]).append('\n');
        }
        if (shown < frames.length) {
            text.append(prefix).append("\t... ").append(frames.length - shown).append(" more\n");
        }
        Throwable[] others = getSuppressed();
        for (int i = 0; i < others.length; i++) {
            others[i].appendRelated(text, "Suppressed: ", prefix + "\t", frames, seen);
        }
        Throwable next = getCause();
        if (next != null) {
            next.appendRelated(text, "Caused by: ", prefix, frames, seen);
        }
    }

    private void appendRelated(StringBuilder text, String caption, String prefix, String[] enclosing,
                               Throwable[] seen) {
        for (int i = 0; i < seen.length; i++) {
            if (seen[i] == this) {
                text.append(prefix).append(caption).append("[CIRCULAR REFERENCE: ").append(this).append("]\n");
                return;
            }
        }
        Throwable[] more = new Throwable[seen.length + 1];
        System.arraycopy(seen, 0, more, 0, seen.length);
        more[seen.length] = this;
        appendTrace(text, caption, prefix, enclosing, more);
    }
}
