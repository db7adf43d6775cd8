package java.math;

import ixo.math.BigInt_oopppppppppppppppppppppppppppppppppppppppppppppppppppppppppp;

/**
 * A number as the machine's big-integer natives read and write it: the
 * two's complement words, least significant first, and the number in use
 * (none reads as 0). The natives replace the array when a result does not
 * fit, so a vector given as a result must own its array.
 */
final class WordVector {
    static final int MULTIPLY = 0;
    static final int DIVIDE = 1;

    int[] words;
    int used;

    /** An empty vector, for a result. */
    WordVector() {
    }

    WordVector(int[] words, int used) {
        this.words = words;
        this.used = used;
    }

    /** MULTIPLY: c := a * b. DIVIDE: c := a / b, d := a mod b (the remainder takes a's sign). */
    static void operate(WordVector a, WordVector b, WordVector c, WordVector d, int operation) {
        BigInt_oopppppppppppppppppppppppppppppppppppppppppppppppppppppppppp
                .bigIntOperate_rrrrssssssssssssssssssssssssssssssssss(a, b, c, d, operation);
    }

    /** base := base ^ exponent mod modulus, for a positive modulus and an exponent of at least 0. */
    static void modPow(WordVector base, WordVector exponent, WordVector modulus) {
        BigInt_oopppppppppppppppppppppppppppppppppppppppppppppppppppppppppp
                .bigIntModPow_aaaaaaaaaaaaaaaaaaaaaaaaaZaZaaZaZaZaZb(base, exponent, modulus);
    }
}
