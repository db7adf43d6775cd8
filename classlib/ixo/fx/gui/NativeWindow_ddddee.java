package ixo.fx.gui;

/**
 * The native side of one top-level window. Field 1 holds the id of the
 * machine's window peer, written by the peer native; the window natives of
 * this class act on that peer. Programs use Window, which gives the natives
 * readable names.
 */
public class NativeWindow_ddddee {
    int peer;
}
