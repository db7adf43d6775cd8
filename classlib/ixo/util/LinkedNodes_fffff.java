package ixo.util;

/**
 * Walks along objects linked through their first or second field. The
 * class name is the one whose hash the natives' keys carry.
 */
public final class LinkedNodes_fffff {
    private LinkedNodes_fffff() {
    }
}
