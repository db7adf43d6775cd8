package java.io;

import ixo.io.PlatformStream_gggghhh;

/**
 * A file read and written at a position that can be moved anywhere. Mode
 * "r" only reads; "rw" (also "rws" and "rwd", whose writes go out at once
 * anyway) reads and writes and creates a missing file. Values are read
 * and written big-endian, as by DataInput and DataOutput.
 */
public class RandomAccessFile implements DataInput, Closeable {
    private final PlatformStream_gggghhh stream;
    private final Object closeLock = new Object();
    private boolean closed;

    public RandomAccessFile(String name, String mode) throws FileNotFoundException {
        if (!mode.equals("r") && !mode.equals("rw") && !mode.equals("rws") && !mode.equals("rwd")) {
            throw new IllegalArgumentException("Illegal mode \"" + mode
                    + "\" must be one of \"r\", \"rw\", \"rws\", or \"rwd\"");
        }
        if (name == null) {
            throw new NullPointerException();
        }
        stream = FileOutputStream.open(name, mode.equals("r") ? 'r' : 'u');
    }

    public RandomAccessFile(File file, String mode) throws FileNotFoundException {
        this(file.getPath(), mode);
    }

    public int read() throws IOException {
        return stream.read();
    }

    public int read(byte[] bytes) throws IOException {
        return read(bytes, 0, bytes.length);
    }

    public int read(byte[] bytes, int offset, int length) throws IOException {
        OutputStream.checkRange(bytes, offset, length);
        return stream.read(bytes, offset, length);
    }

    public final void readFully(byte[] bytes) throws IOException {
        readFully(bytes, 0, bytes.length);
    }

    public final void readFully(byte[] bytes, int offset, int length) throws IOException {
        OutputStream.checkRange(bytes, offset, length);
        int done = 0;
        while (done < length) {
            int n = stream.read(bytes, offset + done, length - done);
            if (n < 0) {
                throw new EOFException();
            }
            done += n;
        }
    }

    public int skipBytes(int n) throws IOException {
        if (n <= 0) {
            return 0;
        }
        long position = getFilePointer();
        long target = Math.min(length(), position + n);
        seek(target);
        return (int) (target - position);
    }

    public void write(int b) throws IOException {
        stream.write(b);
    }

    public void write(byte[] bytes) throws IOException {
        write(bytes, 0, bytes.length);
    }

    public void write(byte[] bytes, int offset, int length) throws IOException {
        OutputStream.checkRange(bytes, offset, length);
        stream.write(bytes, offset, length);
    }

    public long getFilePointer() throws IOException {
        return stream.position();
    }

    public void seek(long position) throws IOException {
        if (position < 0) {
            throw new IOException("Negative seek offset");
        }
        stream.seek(position);
    }

    public long length() throws IOException {
        return stream.length();
    }

    /** Cuts or extends the file; a position beyond the new end moves to it. */
    public void setLength(long newLength) throws IOException {
        stream.setLength(newLength);
    }

    public void close() throws IOException {
        synchronized (closeLock) {
            if (closed) {
                return;
            }
            closed = true;
        }
        stream.close();
    }

    // ---- Values, big-endian ----

    /** The next byte; EOFException at the end. */
    private int next() throws IOException {
        int b = stream.read();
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
     * The bytes up to a line end ("\n", "\r" or "\r\n"), each byte one
     * character; null at the end of the file.
     */
    public final String readLine() throws IOException {
        StringBuilder line = new StringBuilder();
        int c = -1;
        boolean ended = false;
        while (!ended) {
            switch (c = read()) {
                case -1:
                case '\n':
                    ended = true;
                    break;
                case '\r':
                    ended = true;
                    long mark = getFilePointer();
                    if (read() != '\n') {
                        seek(mark);
                    }
                    break;
                default:
                    line.append((char) c);
                    break;
            }
        }
        if (c == -1 && line.length() == 0) {
            return null;
        }
        return line.toString();
    }

    public final String readUTF() throws IOException {
        return DataInputStream.readUTF(this);
    }

    public final void writeBoolean(boolean v) throws IOException {
        write(v ? 1 : 0);
    }

    public final void writeByte(int v) throws IOException {
        write(v);
    }

    public final void writeShort(int v) throws IOException {
        writeBigEndian(v, 2);
    }

    public final void writeChar(int v) throws IOException {
        writeBigEndian(v, 2);
    }

    public final void writeInt(int v) throws IOException {
        writeBigEndian(v, 4);
    }

    public final void writeLong(long v) throws IOException {
        writeBigEndian(v, 8);
    }

    public final void writeFloat(float v) throws IOException {
        writeInt(Float.floatToIntBits(v));
    }

    public final void writeDouble(double v) throws IOException {
        writeLong(Double.doubleToLongBits(v));
    }

    private void writeBigEndian(long value, int size) throws IOException {
        byte[] bytes = new byte[size];
        for (int i = size - 1; i >= 0; i--) {
            bytes[i] = (byte) value;
            value >>>= 8;
        }
        write(bytes, 0, size);
    }

    /** The low byte of each character. */
    public final void writeBytes(String s) throws IOException {
        byte[] bytes = new byte[s.length()];
        for (int i = 0; i < bytes.length; i++) {
            bytes[i] = (byte) s.charAt(i);
        }
        write(bytes, 0, bytes.length);
    }

    public final void writeChars(String s) throws IOException {
        for (int i = 0; i < s.length(); i++) {
            writeChar(s.charAt(i));
        }
    }
}
