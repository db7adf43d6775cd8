package ixo.text;

/**
 * The machine's comparisons of chars and char regions. The class name is
 * the one whose hash the natives' keys carry.
 */
public final class CharCompare_wx {
    /** Flags of the region comparison: case ignored, and a region that is a prefix of the other counts as equal. */
    public static final int IGNORE_CASE = 1;
    public static final int PREFIX_IS_EQUAL = 2;

    private CharCompare_wx() {
    }
}
