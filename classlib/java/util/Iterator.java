package java.util;

/** Walks the elements of a collection once. */
public interface Iterator<E> {
    boolean hasNext();

    E next();

    void remove();
}
