package java.io;

/** A destination whose buffered output can be written out. */
public interface Flushable {
    void flush() throws IOException;
}
