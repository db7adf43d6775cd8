package java.io;

/** Reads characters in blocks from the reader below; reads lines. */
public class BufferedReader extends Reader {
    private Reader in;
    private char[] buffer;
    private int start;
    private int end;
    /** The last character handed out was '\r': a '\n' right after it belongs to that line end. */
    private boolean skipLineFeed;
    private int markStart = -1;
    private int readAheadLimit;
    private boolean markedSkipLineFeed;

    public BufferedReader(Reader in) {
        this(in, 8192);
    }

    public BufferedReader(Reader in, int size) {
        super(in);
        if (size <= 0) {
            throw new IllegalArgumentException("Buffer size <= 0");
        }
        this.in = in;
        buffer = new char[size];
    }

    private void ensureOpen() throws IOException {
        if (in == null) {
            throw new IOException("Stream closed");
        }
    }

    /** Reads more characters; false at the end. Keeps the marked ones within the limit. */
    private boolean fill() throws IOException {
        if (markStart >= 0 && end - markStart < readAheadLimit) {
            int kept = end - markStart;
            if (readAheadLimit > buffer.length) {
                char[] bigger = new char[readAheadLimit];
                System.arraycopy(buffer, markStart, bigger, 0, kept);
                buffer = bigger;
            } else {
                System.arraycopy(buffer, markStart, buffer, 0, kept);
            }
            markStart = 0;
            start = end = kept;
        } else {
            markStart = -1;
            start = end = 0;
        }
        int got;
        do {
            got = in.read(buffer, end, buffer.length - end);
        } while (got == 0);
        if (got < 0) {
            return false;
        }
        end += got;
        return true;
    }

    public int read() throws IOException {
        synchronized (lock) {
            ensureOpen();
            for (;;) {
                if (start >= end && !fill()) {
                    return -1;
                }
                char c = buffer[start++];
                if (skipLineFeed) {
                    skipLineFeed = false;
                    if (c == '\n') {
                        continue;
                    }
                }
                return c;
            }
        }
    }

    public int read(char[] chars, int offset, int length) throws IOException {
        checkRange(chars, offset, length);
        synchronized (lock) {
            ensureOpen();
            if (length == 0) {
                return 0;
            }
            int first = read();
            if (first < 0) {
                return -1;
            }
            chars[offset] = (char) first;
            int n = Math.min(length - 1, end - start);
            System.arraycopy(buffer, start, chars, offset + 1, n);
            start += n;
            return n + 1;
        }
    }

    /** The next line without its end ("\n", "\r" or "\r\n"); null at the end. */
    public String readLine() throws IOException {
        synchronized (lock) {
            ensureOpen();
            StringBuilder line = null;
            for (;;) {
                if (start >= end && !fill()) {
                    return line == null ? null : line.toString();
                }
                if (skipLineFeed) {
                    skipLineFeed = false;
                    if (buffer[start] == '\n') {
                        start++;
                        continue;
                    }
                }
                int i = start;
                while (i < end && buffer[i] != '\n' && buffer[i] != '\r') {
                    i++;
                }
                if (line == null) {
                    line = new StringBuilder(i - start + 16);
                }
                line.append(buffer, start, i - start);
                if (i < end) {
                    skipLineFeed = buffer[i] == '\r';
                    start = i + 1;
                    return line.toString();
                }
                start = i;
            }
        }
    }

    public long skip(long n) throws IOException {
        if (n < 0) {
            throw new IllegalArgumentException("skip value is negative");
        }
        synchronized (lock) {
            long left = n;
            while (left > 0 && read() >= 0) {
                left--;
            }
            return n - left;
        }
    }

    public boolean ready() throws IOException {
        synchronized (lock) {
            ensureOpen();
            return start < end || in.ready();
        }
    }

    public boolean markSupported() {
        return true;
    }

    public void mark(int limit) throws IOException {
        if (limit < 0) {
            throw new IllegalArgumentException("Read-ahead limit < 0");
        }
        synchronized (lock) {
            ensureOpen();
            readAheadLimit = limit;
            markStart = start;
            markedSkipLineFeed = skipLineFeed;
        }
    }

    public void reset() throws IOException {
        synchronized (lock) {
            ensureOpen();
            if (markStart < 0) {
                throw new IOException("Stream not marked");
            }
            start = markStart;
            skipLineFeed = markedSkipLineFeed;
        }
    }

    public void close() throws IOException {
        synchronized (lock) {
            if (in == null) {
                return;
            }
            try {
                in.close();
            } finally {
                in = null;
                buffer = null;
            }
        }
    }
}
