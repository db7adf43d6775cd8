package ixo.fx.print;

/**
 * What a print job asks of the printer; valuesFlags says which of the
 * values apply (DUPLEX, QUALITY, COLOR, PAPER). A printer that does not
 * offer a setting keeps its own.
 */
public class PrinterControl {
    public static final int DUPLEX = 0x1;
    public static final int QUALITY = 0x2;
    public static final int COLOR = 0x4;
    public static final int PAPER = 0x8;

    /** duplexMode: one side, two sides turned on the short edge, on the long edge. */
    public static final int SIMPLEX = 0;
    public static final int SHORT_EDGE = 1;
    public static final int LONG_EDGE = 2;
    /** paperSize. */
    public static final int LETTER = 0;
    public static final int LEGAL = 1;
    public static final int A4 = 2;

    public int valuesFlags;
    public int duplexMode;
    /** 0 draft, 2 low, 4 medium, 6 and 8 high. */
    public int printQuality;
    /** 0 and 1 monochrome, 2 and 3 colour. */
    public int colorMode;
    public int paperSize;
}
