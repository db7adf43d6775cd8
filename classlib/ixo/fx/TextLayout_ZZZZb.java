package ixo.fx;

/**
 * Breaks text into lines by a font's widths: a line ends at a newline or,
 * when wrapping, before the character that would reach the width limit,
 * at the last space or tab (which stays on the line). A tab advances to
 * the next multiple of the tab width. The machine reads and writes the
 * fields by position, so they stay first and in this order.
 */
public final class TextLayout_ZZZZb {
    char[] text;
    int start;
    int length;
    FontMetrics metrics;
    int limit;
    int firstWordWidth;
    int lineWidth;
    int totalWidth;
    int taken;
    int flags;
    int tabWidth;
    int fixedWidth;
    char[] cacheKeys = new char[256];
    int[] cacheWidths = new int[256];
    int maxWidth;

    /** fixedWidth -1 measures each character; other values give every character that width. */
    public TextLayout_ZZZZb(FontMetrics metrics, int tabWidth, int fixedWidth) {
        this.metrics = metrics;
        this.tabWidth = tabWidth;
        this.fixedWidth = fixedWidth;
        for (int i = 0; i < 256; i++) {
            cacheWidths[i] = -1;
        }
    }

    /** Lays out one line from start; answers the characters it takes (a newline ending it is not taken). */
    public int layoutLine(char[] text, int start, int length, int limit, boolean wrap) {
        this.text = text;
        this.start = start;
        this.length = length;
        this.limit = limit;
        layoutLine_xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxyyyyyyyyyyyy(this, wrap ? 0 : 1);
        return taken;
    }

    public int firstWordWidth() {
        return firstWordWidth;
    }

    public int lineWidth() {
        return lineWidth;
    }

    public int totalWidth() {
        return totalWidth;
    }

    public boolean endedAtNewline() {
        return (flags & 1) != 0;
    }

    /** The widest line laid out so far. */
    public int maxWidth() {
        return maxWidth;
    }

    /** Lays out the whole text into a chain of lines. */
    public Line lines(char[] text, int limit, boolean wrap) {
        Line first = null;
        Line last = null;
        int at = 0;
        while (at < text.length) {
            int count = layoutLine(text, at, text.length - at, limit, wrap);
            Line line = new Line(at, count, lineWidth);
            if (last == null) {
                first = line;
            } else {
                last.next = line;
            }
            last = line;
            at += Math.max(count + (endedAtNewline() ? 1 : 0), 1);
        }
        return first;
    }

    /** The widest line of the chain; 0 for none. */
    public static int maxWidth(Line first) {
        return maxLineWidth_aaaaaaaZaZaZaaZaYa(first);
    }

    /** A laid-out line; the machine reads the next line (field 1) and the width (field 5). */
    public static final class Line {
        public Line next;
        public int start;
        public int length;
        public int flags;
        public int width;

        public Line(int start, int length, int width) {
            this.start = start;
            this.length = length;
            this.width = width;
        }
    }
}
