package java.io;

/*
 * The big-endian reading that DataInputStream and RandomAccessFile share:
 * a value of 1 to 8 bytes, read whole through the source's readFully (so a
 * short source ends in EOFException).
 */
final class DataReading {
    private DataReading() {
    }

    static long bigEndian(DataInput in, int size) throws IOException {
        byte[] bytes = new byte[size];
        in.readFully(bytes, 0, size);
        long value = 0;
        for (int i = 0; i < size; i++) {
            value = (value << 8) | (bytes[i] & 0xff);
        }
        return value;
    }
}
