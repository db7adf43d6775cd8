package ixo.sys;

/**
 * The class that carries the shell natives; programs use {@link Shell}.
 * The class name is the one whose hash the natives' keys carry.
 */
public final class ShellServices_rrr {
    private ShellServices_rrr() {
    }
}
