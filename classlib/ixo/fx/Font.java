package ixo.fx;

/**
 * A font: family name, style bits and size (the character cell's height in
 * pixels). The machine reads the three fields by position.
 */
public class Font {
    public static final int BOLD = 0x1;
    public static final int ITALIC = 0x2;
    public static final int UNDERLINE = 0x4;
    public static final int STRIKE_OUT = 0x8;

    /** Kinds of system font for system(int). */
    public static final int SYSTEM = 1;
    public static final int DEFAULT_GUI = 2;
    public static final int FIXED = 3;

    public String family;
    public int style;
    public int size;

    public Font(String family, int style, int size) {
        this.family = family;
        this.style = style;
        this.size = size;
    }

    /** The families of the installed fonts. */
    public static String[] families() {
        return Font_ppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppp.listFontFamilies_ZZZZZZZaZaZaZZe();
    }

    /** A system font of the kind, or null when there is none. */
    public static Font system(int kind) {
        Font font = new Font(null, 0, 0);
        return Font_ppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppp.fonttttt(kind, font) != 0 ? font : null;
    }

    public String toString() {
        return family + " " + size + (style != 0 ? " style " + style : "");
    }
}
