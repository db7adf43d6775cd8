package ixo.text;

/**
 * The machine's matches, comparisons and searches over char-array regions.
 * The class name is the one whose hash the natives' keys carry.
 */
public final class Regions_T {
    /** Flags: ASCII letters compared without case, a shorter second region may match a prefix, search backwards. */
    public static final int IGNORE_CASE = 1;
    public static final int PREFIX = 2;
    public static final int BACKWARDS = 4;

    private Regions_T() {
    }
}
