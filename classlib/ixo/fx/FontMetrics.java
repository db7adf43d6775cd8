package ixo.fx;

/**
 * The measures of a font: ascent, descent and leading, and the widths of
 * text. Field 1 holds the machine's measuring record; the machine writes
 * the next four fields. Text whose last character is the 0 character has
 * a mnemonic: the character before it is not measured.
 */
public class FontMetrics {
    int record;
    public int ascent;
    public int descent;
    public int leading;
    /** 1 when the width of a text is not the sum of its characters' widths. */
    public int notAdditive;

    /** Measures the font on the display. */
    public FontMetrics(Font font) {
        createFontMetrics_rrrrrrrrrrrrrrrrrrrrrrrrrrrrsssssssssssssssssssssssss(2, null, font);
    }

    /** Measures the font on the first window (the display while there is none). */
    public FontMetrics(Object window, Font font) {
        createFontMetrics_rrrrrrrrrrrrrrrrrrrrrrrrrrrrsssssssssssssssssssssssss(1, window, font);
    }

    /** Measures the font on the device of a graphics context named by its id. */
    public FontMetrics(ixo.sys.Wrapper context, Font font) {
        createFontMetrics_rrrrrrrrrrrrrrrrrrrrrrrrrrrrsssssssssssssssssssssssss(3, context, font);
    }

    public int height() {
        return ascent + descent;
    }

    public int stringWidth(String text) {
        return stringWidthN(text);
    }

    public int charsWidth(char[] text, int offset, int length) {
        return charsWidth_u(text, offset, length);
    }

    public int charWidth(char c) {
        return charWidth_Zg(c);
    }

    /**
     * The running widths of the text's characters into positions; a tab
     * advances to the next multiple of tabWidth.
     */
    public void positions(String text, int[] positions, int tabWidth) {
        stringPositions_ccccccccccccccccccccddddddddddddddd(text, 0, positions, tabWidth);
    }

    public void positions(char[] text, int offset, int length, int[] positions, int tabWidth) {
        charsPositions_cccccccccccccdddddddddddddddddddddddd(text, offset, length, positions, tabWidth);
    }
}
