package ixo.sys;

/**
 * Maps pairs (object, int key) to int values in native memory. The table
 * does not keep its key objects alive: an entry goes when its object is
 * collected. The machine keeps the table's peer in the first field.
 */
public final class ResourceCache {
    private static final int PUT = 1;
    private static final int GET = 2;
    private static final int REMOVE = 3;

    private int peer;

    public ResourceCache() {
        resourceCacheCreate_CCCDD();
    }

    /** Maps (object, key) to the value, replacing an earlier one. */
    public void put(Object object, int key, int value) {
        resourceCacheOperation_xxxxxxxxxxxxxxxxxxxxxyyyyyyyyyyy(object, key, value, PUT);
    }

    /** The value of (object, key); 0 when there is none. */
    public int get(Object object, int key) {
        return resourceCacheOperation_xxxxxxxxxxxxxxxxxxxxxyyyyyyyyyyy(object, key, 0, GET);
    }

    public void remove(Object object, int key) {
        resourceCacheOperation_xxxxxxxxxxxxxxxxxxxxxyyyyyyyyyyy(object, key, 0, REMOVE);
    }
}
