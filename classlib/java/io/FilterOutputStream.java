package java.io;

/** An output stream that passes everything on to another one. */
public class FilterOutputStream extends OutputStream {
    protected OutputStream out;

    public FilterOutputStream(OutputStream out) {
        this.out = out;
    }

    public void write(int b) throws IOException {
        out.write(b);
    }

    public void write(byte[] bytes) throws IOException {
        write(bytes, 0, bytes.length);
    }

    public void flush() throws IOException {
        out.flush();
    }

    /** Flushes, then closes the stream below even when the flush fails. */
    public void close() throws IOException {
        try {
            flush();
        } finally {
            out.close();
        }
    }
}
