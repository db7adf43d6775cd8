package ixo.sys;

/**
 * The class that carries the shell's change notification native; programs
 * use {@link Shell}. The class name is the one whose hash the native's key
 * carries.
 */
public final class Notifyb {
    private Notifyb() {
    }
}
