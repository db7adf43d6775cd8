package java.lang;

/**
 * The root of the class hierarchy. getClass, the monitor operations and the
 * copy behind clone are natives of the machine.
 */
public class Object {
    public Object() {
    }

    public boolean equals(Object other) {
        return this == other;
    }

    public int hashCode() {
        return System.identityHashCode(this);
    }

    /** The class name, '@' and the hash code in hexadecimal. */
    public String toString() {
        return getClass().getName() + "@" + Integer.toHexString(hashCode());
    }

    protected Object clone() throws CloneNotSupportedException {
        if (!(this instanceof Cloneable)) {
            throw new CloneNotSupportedException(getClass().getName());
        }
        return clone_aZd();
    }

    public final void notify() {
        notify(false);
    }

    public final void notifyAll() {
        notify(true);
    }

    /** Waits until notified or interrupted. */
    public final void wait() throws InterruptedException {
        wait(0L, 0, true);
    }

    /**
     * Waits until notified or interrupted, or until the milliseconds have
     * passed. A negative time is refused, as on the Java platform; unlike
     * it, 0 is a time-out too: the thread goes on at the next scheduling
     * pass when nobody notifies it, as after a spurious wake-up.
     */
    public final void wait(long millis) throws InterruptedException {
        if (millis < 0) {
            throw new IllegalArgumentException("timeout value is negative");
        }
        wait(millis, 0, false);
    }

    /**
     * The same as wait(millis) once the arguments are checked: the clock
     * counts milliseconds, so the nanoseconds are not used.
     */
    public final void wait(long millis, int nanos) throws InterruptedException {
        if (millis < 0) {
            throw new IllegalArgumentException("timeoutMillis value is negative");
        }
        if (nanos < 0 || nanos > 999999) {
            throw new IllegalArgumentException("nanosecond timeout value out of range");
        }
        wait(millis);
    }

    /** Called by the finaliser thread once the object has become unreachable. */
    protected void finalize() throws Throwable {
    }
}
