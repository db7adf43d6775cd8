package java.io;

/** Marks a class whose instances may be serialised. Arrays implement it. */
public interface Serializable {
}
