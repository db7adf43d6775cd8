package java.io;

/**
 * Decodes the bytes of a stream into characters: UTF-8 (the default),
 * ISO-8859-1 or US-ASCII. Malformed bytes read as U+FFFD, one for each
 * longest start of a valid sequence, as the Java platform decodes them.
 */
public class InputStreamReader extends Reader {
    private static final char REPLACEMENT = '\uFFFD';
    private static final int UTF_8 = 0;
    private static final int ISO_8859_1 = 1;
    private static final int US_ASCII = 2;

    private final InputStream in;
    private final int charset;
    private final byte[] bytes = new byte[8192];
    private int start;
    private int end;
    private boolean ended;
    /** The low surrogate of a pair whose high half was the last character handed out; 0 for none. */
    private char pendingLow;

    public InputStreamReader(InputStream in) {
        super(in);
        this.in = in;
        this.charset = UTF_8;
    }

    public InputStreamReader(InputStream in, String charsetName) throws UnsupportedEncodingException {
        super(in);
        if (charsetName == null) {
            throw new NullPointerException("charsetName");
        }
        this.in = in;
        this.charset = charsetOf(charsetName);
    }

    /** The charset of the name; UnsupportedEncodingException for another. */
    static int charsetOf(String name) throws UnsupportedEncodingException {
        String key = name.toUpperCase().replace('_', '-');
        if (key.equals("UTF-8") || key.equals("UTF8")) {
            return UTF_8;
        }
        if (key.equals("ISO-8859-1") || key.equals("ISO8859-1") || key.equals("LATIN1")) {
            return ISO_8859_1;
        }
        if (key.equals("US-ASCII") || key.equals("ASCII")) {
            return US_ASCII;
        }
        throw new UnsupportedEncodingException(name);
    }

    /** The historical name of the charset. */
    public String getEncoding() {
        return charset == UTF_8 ? "UTF8" : charset == ISO_8859_1 ? "ISO8859_1" : "ASCII";
    }

    public int read(char[] chars, int offset, int length) throws IOException {
        checkRange(chars, offset, length);
        if (length == 0) {
            return 0;
        }
        synchronized (lock) {
            int n = 0;
            if (pendingLow != 0) {
                chars[offset + n++] = pendingLow;
                pendingLow = 0;
            }
            while (n == 0) {
                n = decode(chars, offset, length);
                if (n == 0) {
                    // Once the data has ended, decode turns every byte left
                    // into a character, so nothing decoded means nothing left.
                    if (ended) {
                        return -1;
                    }
                    fill();
                }
            }
            return n;
        }
    }

    /** Reads more bytes behind those left, or notes the end of the data. */
    private void fill() throws IOException {
        System.arraycopy(bytes, start, bytes, 0, end - start);
        end -= start;
        start = 0;
        int got = in.read(bytes, end, bytes.length - end);
        if (got < 0) {
            ended = true;
        } else {
            end += got;
        }
    }

    /** Decodes whole sequences into the array; 0 when more bytes are needed. */
    private int decode(char[] chars, int offset, int length) {
        int n = 0;
        while (n < length && start < end) {
            int b = bytes[start] & 0xff;
            if (charset != UTF_8 || b < 0x80) {
                chars[offset + n++] = charset == US_ASCII && b >= 0x80 ? REPLACEMENT : (char) b;
                start++;
                continue;
            }
            int size = b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xF0 && b <= 0xF4 ? 4 : 1;
            int valid = 1;
            while (valid < size && start + valid < end && continues(b, valid, bytes[start + valid] & 0xff)) {
                valid++;
            }
            if (valid < size && start + valid == end && !ended) {
                break;
            }
            if (valid < size) {
                chars[offset + n++] = REPLACEMENT;
                start += valid;
                continue;
            }
            int code = b & (0xFF >> (size + 1));
            for (int i = 1; i < size; i++) {
                code = (code << 6) | (bytes[start + i] & 0x3f);
            }
            if (code >= 0x10000) {
                if (n + 1 >= length) {
                    if (n > 0) {
                        break;
                    }
                    pendingLow = (char) (0xDC00 + ((code - 0x10000) & 0x3ff));
                    chars[offset + n++] = (char) (0xD800 + ((code - 0x10000) >> 10));
                    start += size;
                    break;
                }
                chars[offset + n++] = (char) (0xD800 + ((code - 0x10000) >> 10));
                chars[offset + n++] = (char) (0xDC00 + ((code - 0x10000) & 0x3ff));
            } else {
                chars[offset + n++] = (char) code;
            }
            start += size;
        }
        return n;
    }

    /** Whether the byte can follow at place i of the sequence that starts with lead. */
    private static boolean continues(int lead, int i, int b) {
        if (i == 1) {
            if (lead == 0xE0) {
                return b >= 0xA0 && b <= 0xBF;
            }
            if (lead == 0xED) {
                return b >= 0x80 && b <= 0x9F;
            }
            if (lead == 0xF0) {
                return b >= 0x90 && b <= 0xBF;
            }
            if (lead == 0xF4) {
                return b >= 0x80 && b <= 0x8F;
            }
        }
        return b >= 0x80 && b <= 0xBF;
    }

    public boolean ready() throws IOException {
        synchronized (lock) {
            return pendingLow != 0 || start < end || in.available() > 0;
        }
    }

    public void close() throws IOException {
        in.close();
    }
}
