package ixo.util;

/**
 * Runs of sorted indexes as ranges, and indexes renumbered after an edit of
 * a list. The class name is the one whose hash the natives' keys carry.
 */
public final class IntRanges_ccddd {
    private IntRanges_ccddd() {
    }
}
