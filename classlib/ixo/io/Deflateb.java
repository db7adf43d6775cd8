package ixo.io;

import ixo.util.zip.DeflaterR;

/** The deflater of the ixo.io streams: the same codec, bound to natives of its own. */
public class Deflateb extends DeflaterR {
    public Deflateb(int level, boolean nowrap) {
        super(level, nowrap);
    }
}
