package ixo.util.zip;

/**
 * An inflater: deflate data in, the original bytes out. Raw deflate data
 * with nowrap, else the zlib wrapper with its Adler-32 trailer.
 */
public class InflaterR extends Codec {
    private final boolean nowrap;

    public InflaterR(boolean nowrap) {
        this.nowrap = nowrap;
        inflaterCreate_rrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrssssssssssssss(nowrap);
    }

    public void restart() {
        inflaterCreate_rrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrssssssssssssss(nowrap);
    }

    public int step(byte[] bytes, int offset, int length) {
        return inflate_hhhhh(bytes, offset, length);
    }

    public void dispose() {
        inflat_u();
    }
}
