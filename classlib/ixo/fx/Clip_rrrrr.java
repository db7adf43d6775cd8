package ixo.fx;

/** The clipboard natives (see Clipboard). */
public final class Clip_rrrrr {
    private Clip_rrrrr() {
    }
}
