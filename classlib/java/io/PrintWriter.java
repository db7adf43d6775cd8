package java.io;

/**
 * Prints values as text to a writer. It never throws IOException;
 * checkError tells whether one occurred. With autoFlush set, println
 * flushes. Lines end with "\n".
 */
public class PrintWriter extends Writer {
    protected Writer out;
    private final boolean autoFlush;
    private boolean trouble;

    public PrintWriter(Writer out) {
        this(out, false);
    }

    public PrintWriter(Writer out, boolean autoFlush) {
        super(out);
        this.out = out;
        this.autoFlush = autoFlush;
    }

    public PrintWriter(OutputStream out) {
        this(out, false);
    }

    public PrintWriter(OutputStream out, boolean autoFlush) {
        this(new BufferedWriter(new OutputStreamWriter(out)), autoFlush);
    }

    public PrintWriter(String fileName) throws FileNotFoundException {
        this(new BufferedWriter(new OutputStreamWriter(new FileOutputStream(fileName))), false);
    }

    public PrintWriter(File file) throws FileNotFoundException {
        this(new BufferedWriter(new OutputStreamWriter(new FileOutputStream(file))), false);
    }

    public void flush() {
        synchronized (lock) {
            try {
                if (out != null) {
                    out.flush();
                } else {
                    trouble = true;
                }
            } catch (IOException e) {
                trouble = true;
            }
        }
    }

    public void close() {
        synchronized (lock) {
            if (out == null) {
                return;
            }
            try {
                out.close();
            } catch (IOException e) {
                trouble = true;
            }
            out = null;
        }
    }

    public boolean checkError() {
        if (out != null) {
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

    public void write(int c) {
        write(new char[] {(char) c}, 0, 1);
    }

    public void write(char[] chars) {
        write(chars, 0, chars.length);
    }

    public void write(char[] chars, int offset, int length) {
        synchronized (lock) {
            try {
                if (out == null) {
                    trouble = true;
                    return;
                }
                out.write(chars, offset, length);
            } catch (IOException e) {
                trouble = true;
            }
        }
    }

    public void write(String text) {
        write(text, 0, text.length());
    }

    public void write(String text, int offset, int length) {
        synchronized (lock) {
            try {
                if (out == null) {
                    trouble = true;
                    return;
                }
                out.write(text, offset, length);
            } catch (IOException e) {
                trouble = true;
            }
        }
    }

    public void print(boolean b) {
        write(String.valueOf(b));
    }

    public void print(char c) {
        write(c);
    }

    public void print(int i) {
        write(String.valueOf(i));
    }

    public void print(long l) {
        write(String.valueOf(l));
    }

    public void print(float f) {
        write(String.valueOf(f));
    }

    public void print(double d) {
        write(String.valueOf(d));
    }

    public void print(char[] chars) {
        write(chars);
    }

    public void print(String text) {
        write(String.valueOf(text));
    }

    public void print(Object object) {
        write(String.valueOf(object));
    }

    public void println() {
        synchronized (lock) {
            write('\n');
            if (autoFlush) {
                flush();
            }
        }
    }

    public void println(boolean b) {
        printLine(String.valueOf(b));
    }

    public void println(char c) {
        printLine(String.valueOf(c));
    }

    public void println(int i) {
        printLine(String.valueOf(i));
    }

    public void println(long l) {
        printLine(String.valueOf(l));
    }

    public void println(float f) {
        printLine(String.valueOf(f));
    }

    public void println(double d) {
        printLine(String.valueOf(d));
    }

    public void println(char[] chars) {
        printLine(new String(chars));
    }

    public void println(String text) {
        printLine(String.valueOf(text));
    }

    public void println(Object object) {
        printLine(String.valueOf(object));
    }

    private void printLine(String text) {
        synchronized (lock) {
            write(text);
            println();
        }
    }

    public PrintWriter append(CharSequence text) {
        write(String.valueOf(text));
        return this;
    }

    public PrintWriter append(CharSequence text, int start, int end) {
        write((text == null ? "null" : text).subSequence(start, end).toString());
        return this;
    }

    public PrintWriter append(char c) {
        write(c);
        return this;
    }
}
