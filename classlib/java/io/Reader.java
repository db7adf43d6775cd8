package java.io;

/** A source of characters. Subclasses read into arrays; the other forms go through that. */
public abstract class Reader implements Closeable {
    protected Object lock;

    protected Reader() {
        lock = this;
    }

    protected Reader(Object lock) {
        if (lock == null) {
            throw new NullPointerException();
        }
        this.lock = lock;
    }

    /** The next character, or -1 at the end. */
    public int read() throws IOException {
        char[] one = new char[1];
        return read(one, 0, 1) == -1 ? -1 : one[0];
    }

    public int read(char[] chars) throws IOException {
        return read(chars, 0, chars.length);
    }

    /** At least one character unless at the end (-1); 0 only for length 0. */
    public abstract int read(char[] chars, int offset, int length) throws IOException;

    public long skip(long n) throws IOException {
        if (n < 0) {
            throw new IllegalArgumentException("skip value is negative");
        }
        char[] scratch = new char[(int) Math.min(n, 8192)];
        long left = n;
        synchronized (lock) {
            while (left > 0) {
                int got = read(scratch, 0, (int) Math.min(left, scratch.length));
                if (got < 0) {
                    break;
                }
                left -= got;
            }
        }
        return n - left;
    }

    public boolean ready() throws IOException {
        return false;
    }

    public boolean markSupported() {
        return false;
    }

    public void mark(int readAheadLimit) throws IOException {
        throw new IOException("mark() not supported");
    }

    public void reset() throws IOException {
        throw new IOException("reset() not supported");
    }

    public abstract void close() throws IOException;

    /** Throws when [offset, offset + length) does not lie in the array. */
    static void checkRange(char[] chars, int offset, int length) {
        if (offset < 0 || length < 0 || offset > chars.length - length) {
            throw new IndexOutOfBoundsException();
        }
    }
}
