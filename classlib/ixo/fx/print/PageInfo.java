package ixo.fx.print;

/**
 * The metrics of a page, in points (72 an inch) unless said otherwise,
 * filled in when the page starts.
 */
public class PageInfo {
    /** Printer pixels per display pixel. */
    public double xScreenScale;
    public double yScreenScale;
    /** Printer pixels per inch. */
    public double xDPI;
    public double yDPI;
    public double fullPageWidth;
    public double fullPageHeight;
    /** The part of the page the printer can print on, and its corner. */
    public double imageableX;
    public double imageableY;
    public double imageableWidth;
    public double imageableHeight;
    public double pointsPerInch;
}
