package ixo.util;

/**
 * Int vectors written to and edited from byte vectors in the machine's
 * variable-length integer form. A vector object keeps its array in its
 * first field, the elements used in its second and its growth step in its
 * third. The class name is the one whose hash the natives' keys carry.
 */
public final class VarInts_ddddddddeeeeeeeeeeeeeeee {
    private VarInts_ddddddddeeeeeeeeeeeeeeee() {
    }
}
