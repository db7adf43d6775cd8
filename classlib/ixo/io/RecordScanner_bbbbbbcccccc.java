package ixo.io;

/**
 * Finds the offsets of the records in a stream of 16-byte units. The class
 * name is the one whose hash the natives' keys carry.
 */
public final class RecordScanner_bbbbbbcccccc {
    private RecordScanner_bbbbbbcccccc() {
    }
}
