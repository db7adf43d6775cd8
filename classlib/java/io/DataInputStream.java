package java.io;

/** Reads primitive values in big-endian order and modified UTF-8 text from a stream. */
public class DataInputStream extends FilterInputStream implements DataInput {
    public DataInputStream(InputStream in) {
        super(in);
    }

    public final int read(byte[] b) throws IOException {
        return in.read(b, 0, b.length);
    }

    public final int read(byte[] b, int off, int len) throws IOException {
        return in.read(b, off, len);
    }

    public final void readFully(byte[] b) throws IOException {
        readFully(b, 0, b.length);
    }

    public final void readFully(byte[] b, int off, int len) throws IOException {
        OutputStream.checkRange(b, off, len);
        int n = 0;
        while (n < len) {
            int got = in.read(b, off + n, len - n);
            if (got < 0) {
                throw new EOFException();
            }
            n += got;
        }
    }

    public final int skipBytes(int n) throws IOException {
        int skipped = 0;
        while (skipped < n) {
            long step = in.skip(n - skipped);
            if (step <= 0) {
                break;
            }
            skipped += (int) step;
        }
        return skipped;
    }

    private int next() throws IOException {
        int b = in.read();
        if (b < 0) {
            throw new EOFException();
        }
        return b;
    }

    public final boolean readBoolean() throws IOException {
        return next() != 0;
    }

    public final byte readByte() throws IOException {
        return (byte) next();
    }

    public final int readUnsignedByte() throws IOException {
        return next();
    }

    public final short readShort() throws IOException {
        return (short) readUnsignedShort();
    }

    public final int readUnsignedShort() throws IOException {
        return (int) DataReading.bigEndian(this, 2);
    }

    public final char readChar() throws IOException {
        return (char) readUnsignedShort();
    }

    public final int readInt() throws IOException {
        return (int) DataReading.bigEndian(this, 4);
    }

    public final long readLong() throws IOException {
        return DataReading.bigEndian(this, 8);
    }

    public final float readFloat() throws IOException {
        return Float.intBitsToFloat(readInt());
    }

    public final double readDouble() throws IOException {
        return Double.longBitsToDouble(readLong());
    }

    /**
     * Bytes up to "\n" (a "\r" before it is dropped), each one character;
     * null at the end. A lone "\r" does not end a line here.
     */
    /**
     * The bytes up to a line end ("\n", "\r" or "\r\n"), each byte one
     * character; null at the end of the stream. The byte after a lone "\r"
     * is read ahead and handed back by the next read.
     */
    public final String readLine() throws IOException {
        StringBuilder line = new StringBuilder();
        int c = in.read();
        if (c < 0) {
            return null;
        }
        for (; c >= 0 && c != '\n'; c = in.read()) {
            if (c == '\r') {
                int next = in.read();
                if (next >= 0 && next != '\n') {
                    LookAhead ahead = in instanceof LookAhead ? (LookAhead) in : new LookAhead(in);
                    ahead.pending = next;
                    in = ahead;
                }
                break;
            }
            line.append((char) c);
        }
        return line.toString();
    }

    /** A stream with one byte read ahead, given back before the rest. */
    private static final class LookAhead extends FilterInputStream {
        /** The byte read ahead, -1 for none. */
        int pending = -1;

        LookAhead(InputStream in) {
            super(in);
        }

        public int read() throws IOException {
            if (pending < 0) {
                return in.read();
            }
            int b = pending;
            pending = -1;
            return b;
        }

        public int read(byte[] bytes, int offset, int length) throws IOException {
            OutputStream.checkRange(bytes, offset, length);
            if (pending < 0 || length == 0) {
                return in.read(bytes, offset, length);
            }
            bytes[offset] = (byte) read();
            return 1;
        }

        public long skip(long n) throws IOException {
            if (pending < 0 || n <= 0) {
                return in.skip(n);
            }
            pending = -1;
            return 1;
        }

        public int available() throws IOException {
            return (pending < 0 ? 0 : 1) + in.available();
        }

        public boolean markSupported() {
            return false;
        }

        public synchronized void mark(int readLimit) {
        }

        public synchronized void reset() throws IOException {
            throw new IOException("mark/reset not supported");
        }
    }

    public final String readUTF() throws IOException {
        return readUTF(this);
    }

    public static final String readUTF(DataInput in) throws IOException {
        int length = in.readUnsignedShort();
        byte[] bytes = new byte[length];
        in.readFully(bytes, 0, length);
        StringBuilder text = new StringBuilder(length);
        for (int i = 0; i < length;) {
            int a = bytes[i] & 0xff;
            if (a < 0x80) {
                text.append((char) a);
                i++;
            } else if ((a & 0xe0) == 0xc0) {
                if (i + 1 >= length || (bytes[i + 1] & 0xc0) != 0x80) {
                    throw new UTFDataFormatException("malformed input around byte " + i);
                }
                text.append((char) (((a & 0x1f) << 6) | (bytes[i + 1] & 0x3f)));
                i += 2;
            } else if ((a & 0xf0) == 0xe0) {
                if (i + 2 >= length || (bytes[i + 1] & 0xc0) != 0x80 || (bytes[i + 2] & 0xc0) != 0x80) {
                    throw new UTFDataFormatException("malformed input around byte " + i);
                }
                text.append((char) (((a & 0x0f) << 12) | ((bytes[i + 1] & 0x3f) << 6) | (bytes[i + 2] & 0x3f)));
                i += 3;
            } else {
                throw new UTFDataFormatException("malformed input around byte " + i);
            }
        }
        return text.toString();
    }
}
