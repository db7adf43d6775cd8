package ixo.util.zip;

/**
 * A deflater: bytes in, deflate data out. Raw deflate data with nowrap,
 * else the zlib wrapper with its Adler-32 trailer. After finish, the steps
 * end the stream.
 */
public class DeflaterR extends Codec {
    private final boolean nowrap;
    private int level;
    private int strategy;

    /** level: zlib's 0 to 9, or -1 for its default. */
    public DeflaterR(int level, boolean nowrap) {
        this.nowrap = nowrap;
        this.level = level;
        defl_r(nowrap, level);
    }

    /** Keeps level and strategy for a codec made again after dispose; hands them to zlib. */
    public void parameters(int level, int strategy) {
        this.level = level;
        this.strategy = strategy;
        setParameters_bbbbc(level, strategy);
    }

    public void restart() {
        boolean fresh = !isOpen();
        defl_r(nowrap, level);
        if (fresh && strategy != 0) {
            setParameters_bbbbc(level, strategy);
        }
    }

    public int step(byte[] bytes, int offset, int length) {
        return deflate(bytes, offset, length);
    }

    public void dispose() {
        defl_rss();
    }
}
