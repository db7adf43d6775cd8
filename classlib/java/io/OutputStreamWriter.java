package java.io;

/**
 * Encodes characters into the bytes of a stream: UTF-8 (the default),
 * ISO-8859-1 or US-ASCII; a character the charset cannot hold, or an
 * unpaired surrogate, is written as '?'. The bytes are collected and go
 * out on flush, when the buffer is full and on close.
 */
public class OutputStreamWriter extends Writer {
    private final OutputStream out;
    private final int charset;
    private final byte[] bytes = new byte[8192];
    private int count;
    /** A high surrogate waiting for its low half; 0 for none. */
    private char pendingHigh;
    private boolean closed;

    public OutputStreamWriter(OutputStream out) {
        super(out);
        this.out = out;
        this.charset = 0;
    }

    public OutputStreamWriter(OutputStream out, String charsetName) throws UnsupportedEncodingException {
        super(out);
        if (charsetName == null) {
            throw new NullPointerException("charsetName");
        }
        this.out = out;
        this.charset = InputStreamReader.charsetOf(charsetName);
    }

    public String getEncoding() {
        return closed ? null : charset == 0 ? "UTF8" : charset == 1 ? "ISO8859_1" : "ASCII";
    }

    public void write(char[] chars, int offset, int length) throws IOException {
        Reader.checkRange(chars, offset, length);
        synchronized (lock) {
            ensureOpen();
            for (int i = 0; i < length; i++) {
                encode(chars[offset + i]);
            }
        }
    }

    public void write(String text, int offset, int length) throws IOException {
        synchronized (lock) {
            ensureOpen();
            for (int i = 0; i < length; i++) {
                encode(text.charAt(offset + i));
            }
        }
    }

    private void encode(char c) throws IOException {
        if (count > bytes.length - 4) {
            flushBuffer();
        }
        if (pendingHigh != 0) {
            char high = pendingHigh;
            pendingHigh = 0;
            if (c >= '\uDC00' && c <= '\uDFFF') {
                int code = 0x10000 + ((high - 0xD800) << 10) + (c - 0xDC00);
                put(0xF0 | (code >> 18));
                put(0x80 | ((code >> 12) & 0x3f));
                put(0x80 | ((code >> 6) & 0x3f));
                put(0x80 | (code & 0x3f));
                return;
            }
            put('?');
        }
        if (charset != 0) {
            put(c < (charset == 1 ? 0x100 : 0x80) ? c : '?');
        } else if (c < 0x80) {
            put(c);
        } else if (c < 0x800) {
            put(0xC0 | (c >> 6));
            put(0x80 | (c & 0x3f));
        } else if (c >= '\uD800' && c <= '\uDBFF') {
            pendingHigh = c;
        } else if (c >= '\uDC00' && c <= '\uDFFF') {
            put('?');
        } else {
            put(0xE0 | (c >> 12));
            put(0x80 | ((c >> 6) & 0x3f));
            put(0x80 | (c & 0x3f));
        }
    }

    private void put(int b) {
        bytes[count++] = (byte) b;
    }

    private void flushBuffer() throws IOException {
        if (count > 0) {
            out.write(bytes, 0, count);
            count = 0;
        }
    }

    private void ensureOpen() throws IOException {
        if (closed) {
            throw new IOException("Stream closed");
        }
    }

    public void flush() throws IOException {
        synchronized (lock) {
            ensureOpen();
            flushBuffer();
            out.flush();
        }
    }

    public void close() throws IOException {
        synchronized (lock) {
            if (closed) {
                return;
            }
            try {
                if (pendingHigh != 0) {
                    pendingHigh = 0;
                    put('?');
                }
                flushBuffer();
            } finally {
                closed = true;
                out.close();
            }
        }
    }
}
