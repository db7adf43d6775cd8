package ixo.sys;

/**
 * Recycles instances of a class: put keeps an instance that is no longer
 * needed, take hands one out again instead of a new one.
 */
public final class Cache {
    private Cache() {
    }
}
