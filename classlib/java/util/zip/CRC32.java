package java.util.zip;

/** The CRC-32 of zip and gzip (polynomial 0xEDB88320, reflected), computed with a table of 256 entries. */
public class CRC32 implements Checksum {
    private static final int[] TABLE = makeTable();

    private int crc;

    public CRC32() {
    }

    private static int[] makeTable() {
        int[] table = new int[256];
        for (int n = 0; n < 256; n++) {
            int c = n;
            for (int k = 0; k < 8; k++) {
                c = (c & 1) != 0 ? 0xEDB88320 ^ (c >>> 1) : c >>> 1;
            }
            table[n] = c;
        }
        return table;
    }

    public void update(int b) {
        int c = ~crc;
        crc = ~(TABLE[(c ^ b) & 0xFF] ^ (c >>> 8));
    }

    public void update(byte[] bytes, int offset, int length) {
        if (bytes == null) {
            throw new NullPointerException();
        }
        if (offset < 0 || length < 0 || offset > bytes.length - length) {
            throw new ArrayIndexOutOfBoundsException();
        }
        int c = ~crc;
        for (int i = offset, end = offset + length; i < end; i++) {
            c = TABLE[(c ^ bytes[i]) & 0xFF] ^ (c >>> 8);
        }
        crc = ~c;
    }

    public void update(byte[] bytes) {
        update(bytes, 0, bytes.length);
    }

    public long getValue() {
        return crc & 0xFFFFFFFFL;
    }

    public void reset() {
        crc = 0;
    }
}
