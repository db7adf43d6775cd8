package java.io;

/**
 * Prints values as text: each print or println hands the UTF-8 bytes of its
 * whole text (line end included) to the stream below in one write, and
 * with autoFlush set flushes after text with a line end and after every
 * byte array. It never throws IOException; checkError tells whether one
 * occurred. Once closed it writes nothing more: each later write or flush
 * counts as a failure.
 */
public class PrintStream extends FilterOutputStream implements Appendable, Closeable {
    private static final String LINE_SEPARATOR = "\n";

    private final boolean autoFlush;
    private boolean trouble;
    private boolean closing;

    public PrintStream(OutputStream out) {
        this(out, false);
    }

    public PrintStream(OutputStream out, boolean autoFlush) {
        super(out);
        if (out == null) {
            throw new NullPointerException("Null output stream");
        }
        this.autoFlush = autoFlush;
    }

    public synchronized void flush() {
        try {
            openStream().flush();
        } catch (IOException e) {
            trouble = true;
        }
    }

    public synchronized void close() {
        if (closing) {
            return;
        }
        closing = true;
        try {
            out.close();
        } catch (IOException e) {
            trouble = true;
        }
    }

    /** Flushes an open stream, then tells whether any operation has failed. */
    public synchronized boolean checkError() {
        if (!closing) {
            flush();
        }
        return trouble;
    }

    protected void setError() {
        trouble = true;
    }

    protected void clearError() {
        trouble = false;
    }

    public synchronized void write(int b) {
        try {
            openStream().write(b);
            if (b == '\n' && autoFlush) {
                out.flush();
            }
        } catch (IOException e) {
            trouble = true;
        }
    }

    public synchronized void write(byte[] bytes, int offset, int length) {
        try {
            openStream().write(bytes, offset, length);
            if (autoFlush) {
                out.flush();
            }
        } catch (IOException e) {
            trouble = true;
        }
    }

    public void print(boolean b) {
        writeText(String.valueOf(b));
    }

    public void print(char c) {
        writeText(String.valueOf(c));
    }

    public void print(int i) {
        writeText(String.valueOf(i));
    }

    public void print(long l) {
        writeText(String.valueOf(l));
    }

    public void print(float f) {
        writeText(String.valueOf(f));
    }

    public void print(double d) {
        writeText(String.valueOf(d));
    }

    public void print(char[] chars) {
        writeText(new String(chars));
    }

    public void print(String text) {
        writeText(String.valueOf(text));
    }

    public void print(Object object) {
        writeText(String.valueOf(object));
    }

    public void println() {
        writeText(LINE_SEPARATOR);
    }

    public void println(boolean b) {
        writeText(String.valueOf(b).concat(LINE_SEPARATOR));
    }

    public void println(char c) {
        writeText(String.valueOf(c).concat(LINE_SEPARATOR));
    }

    public void println(int i) {
        writeText(String.valueOf(i).concat(LINE_SEPARATOR));
    }

    public void println(long l) {
        writeText(String.valueOf(l).concat(LINE_SEPARATOR));
    }

    public void println(float f) {
        writeText(String.valueOf(f).concat(LINE_SEPARATOR));
    }

    public void println(double d) {
        writeText(String.valueOf(d).concat(LINE_SEPARATOR));
    }

    public void println(char[] chars) {
        writeText(new String(chars).concat(LINE_SEPARATOR));
    }

    public void println(String text) {
        writeText(String.valueOf(text).concat(LINE_SEPARATOR));
    }

    public void println(Object object) {
        writeText(String.valueOf(object).concat(LINE_SEPARATOR));
    }

    public PrintStream append(CharSequence text) {
        print(String.valueOf(text));
        return this;
    }

    public PrintStream append(CharSequence text, int start, int end) {
        print((text == null ? "null" : text).subSequence(start, end).toString());
        return this;
    }

    public PrintStream append(char c) {
        print(c);
        return this;
    }

    /** The stream below; IOException once this one is closed. */
    private OutputStream openStream() throws IOException {
        if (closing) {
            throw new IOException("Stream closed");
        }
        return out;
    }

    private synchronized void writeText(String text) {
        byte[] bytes = text.getBytes();
        try {
            openStream().write(bytes, 0, bytes.length);
            if (autoFlush && text.indexOf('\n') >= 0) {
                out.flush();
            }
        } catch (IOException e) {
            trouble = true;
        }
    }
}
