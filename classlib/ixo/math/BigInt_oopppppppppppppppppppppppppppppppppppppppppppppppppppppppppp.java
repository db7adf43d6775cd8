package ixo.math;

/**
 * The big-integer natives over word vectors: objects whose first field is
 * an int[] of the two's complement words of a number, least significant
 * first, and whose second field is the number of words in use. The class
 * name is the one whose hash the natives' keys carry.
 */
public final class BigInt_oopppppppppppppppppppppppppppppppppppppppppppppppppppppppppp {
    private BigInt_oopppppppppppppppppppppppppppppppppppppppppppppppppppppppppp() {
    }
}
