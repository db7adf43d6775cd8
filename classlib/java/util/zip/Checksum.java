package java.util.zip;

/** A running checksum over bytes. */
public interface Checksum {
    void update(int b);

    default void update(byte[] bytes) {
        update(bytes, 0, bytes.length);
    }

    void update(byte[] bytes, int offset, int length);

    long getValue();

    void reset();
}
