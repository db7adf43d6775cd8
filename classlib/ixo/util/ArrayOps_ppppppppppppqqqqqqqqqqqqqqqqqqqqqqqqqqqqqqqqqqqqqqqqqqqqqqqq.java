package ixo.util;

/**
 * The machine's operations on arrays: clearing, searching, reversing and
 * filling ranges, big-endian packing between int and byte arrays, the name
 * hash of byte and char ranges, and modified UTF-8 of char ranges. Ranges
 * that do not fit raise ArrayIndexOutOfBoundsException, null arrays
 * NullPointerException. The class name is the one whose hash the natives'
 * keys carry.
 */
public final class ArrayOps_ppppppppppppqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqq {
    private ArrayOps_ppppppppppppqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqq() {
    }
}
