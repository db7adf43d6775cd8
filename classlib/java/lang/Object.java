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
        StringBuffer text = new StringBuffer(getClass().getName());
        text.append('@');
        int hash = hashCode();
        boolean leading = true;
        for (int shift = 28; shift >= 0; shift -= 4) {
            int digit = (hash >>> shift) & 0xf;
            if (digit == 0 && leading && shift > 0) {
                continue;
            }
            leading = false;
            text.append((char) (digit < 10 ? '0' + digit : 'a' + digit - 10));
        }
        return text.toString();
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

    /** Waits at most millis milliseconds; 0 waits until notified. */
    public final void wait(long millis) throws InterruptedException {
        wait(millis, 0);
    }

    public final void wait(long millis, int nanos) throws InterruptedException {
        if (millis < 0 || nanos < 0 || nanos > 999999) {
            throw new IllegalArgumentException();
        }
        wait(millis, nanos, millis == 0 && nanos == 0);
    }

    /** Called by the finaliser thread once the object has become unreachable. */
    protected void finalize() throws Throwable {
    }
}
