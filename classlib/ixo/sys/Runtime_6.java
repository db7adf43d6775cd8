package ixo.sys;

/**
 * The natives that end the program and search int vectors. The class name
 * is the one whose hash the natives' keys carry.
 */
public final class Runtime_6 {
    private Runtime_6() {
    }
}
