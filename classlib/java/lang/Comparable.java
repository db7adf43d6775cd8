package java.lang;

/** Objects with a natural order. */
public interface Comparable<T> {
    /** Negative, zero or positive as this object is less than, equal to or greater than the other. */
    int compareTo(T other);
}
