package ixo.sys;

/**
 * Recycles instances of a class: put keeps an instance that is no longer
 * needed, take hands one out again instead of a new one. At most 20
 * instances of a class are kept, and they come back oldest first. A class
 * with a method cached() has it called on each instance as it is kept, to
 * let go of what the instance refers to; no constructor runs on an
 * instance that comes back. The natives put(instance) (null when the
 * instance was kept, else the instance itself) and clear(class) (forgets
 * the kept instances) are called as they are.
 */
public final class Cache {
    private Cache() {
    }

    /** A kept instance of the class, or null. */
    public static Object take(Class type) {
        return takemm(type);
    }

    /**
     * A kept instance of the class, or a new one made with its public
     * constructor without arguments.
     *
     * @throws IllegalArgumentException when there is no kept instance and
     *         the class is an array type or has no such constructor
     */
    public static Object takeOrCreate(Class type) {
        return cacheTakeOrCreate_tttttttttttttttttttuuuuuuuuuuuuuuuuuuuuuuuuuuuuuu(type);
    }
}
