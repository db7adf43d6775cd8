package java.lang;

import java.util.Iterator;

/** Objects the enhanced for statement can walk. */
public interface Iterable<T> {
    Iterator<T> iterator();
}
