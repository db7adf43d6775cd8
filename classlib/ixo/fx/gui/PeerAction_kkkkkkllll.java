package ixo.fx.gui;

/**
 * Runs the action of a native peer: for the handle of a text-input box,
 * its repaint. Field 1 holds the peer's id.
 */
public class PeerAction_kkkkkkllll {
    int peer;

    public PeerAction_kkkkkkllll(int peer) {
        this.peer = peer;
    }
}
