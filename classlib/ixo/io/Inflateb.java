package ixo.io;

import ixo.util.zip.InflaterR;

/** The inflater of the ixo.io streams: the same codec, bound to natives of its own. */
public class Inflateb extends InflaterR {
    public Inflateb(boolean nowrap) {
        super(nowrap);
    }
}
