package ixo.sys;

/**
 * A set of objects kept in native memory, in the order they were added. A
 * weak set does not keep its members alive: a member goes when it is
 * collected. A strong set keeps them, except through a collection that
 * must free all it can (System.gc, or memory running out). The machine
 * keeps the set's peer in the first field and reads the second.
 */
public final class WeakSet {
    private static final int CREATE = 1;
    private static final int SIZE = 2;
    private static final int ADD = 3;
    private static final int REMOVE = 4;
    private static final int TAKE_FIRST = 5;
    private static final int CLEAR = 6;
    private static final int COPY_OUT = 8;
    private static final int CONTAINS = 9;
    private static final int REPLACE = 10;
    private static final int FIRST = 11;

    private int peer;
    private boolean strong;

    public WeakSet() {
        this(false);
    }

    public WeakSet(boolean strong) {
        this.strong = strong;
        setOperation(CREATE, null);
    }

    public int size() {
        Wrapper count = new Wrapper();
        setOperation(SIZE, count);
        return (int) count.longValue;
    }

    public boolean isEmpty() {
        return size() == 0;
    }

    /** Adds the object unless it is a member already. */
    public void add(Object object) {
        setOperation(ADD, object);
    }

    public void remove(Object object) {
        setOperation(REMOVE, object);
    }

    public boolean contains(Object object) {
        return object != null && setOperation(CONTAINS, object) != null;
    }

    /** The first member, or null. */
    public Object first() {
        return setOperation(FIRST, null);
    }

    /** Takes the first member out and answers it, or null. */
    public Object takeFirst() {
        return setOperation(TAKE_FIRST, null);
    }

    /** Makes the object the only member; null empties the set. */
    public void replace(Object object) {
        setOperation(REPLACE, object);
    }

    public void clear() {
        setOperation(CLEAR, null);
    }

    /** The members in order. */
    public Object[] toArray() {
        Members members = new Members(new Object[size()]);
        setOperation(COPY_OUT, members);
        if (members.count == members.items.length) {
            return members.items;
        }
        // Members collected meanwhile leave the end empty.
        Object[] copy = new Object[members.count];
        System.arraycopy(members.items, 0, copy, 0, members.count);
        return copy;
    }

    /**
     * Copies as many members as fit after the used part of the array into
     * it and adds their number to the count.
     */
    public void copyInto(Members members) {
        setOperation(COPY_OUT, members);
    }

    /** An array with a used count, as the machine reads it: the array first, then the count. */
    public static final class Members {
        public Object[] items;
        public int count;

        public Members(Object[] items) {
            this.items = items;
        }
    }
}
