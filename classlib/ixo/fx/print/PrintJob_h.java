package ixo.fx.print;

import ixo.fx.Graphics;
import ixo.fx.Image;
import ixo.sys.Wrapper;

/**
 * A print job on one printer: documents of pages drawn through a Graphics
 * (in printer pixels counted from the paper's corner) or printed as
 * images. Field 1 holds the machine's job.
 */
public class PrintJob_h {
    int nativeJob;
    /** Set when the job was made. */
    public int printerSelected;
    /** Applied to the printer when a document starts; null asks nothing. */
    public PrinterControl printerControl;

    /** A job on the printer of that name, or on the default printer for null. */
    public PrintJob_h(String printer) throws java.io.IOException {
        createPrintJob_bbbbbbbbbbbbbbbbbbbbbbbbbbbbb(printer);
    }

    /** {"availablePrinters|" + names joined by ",", "defaultPrinter|" + the default's name}. */
    public static String[] printers() {
        return listPrinters_cccc();
    }

    /**
     * Mode 1 puts the two texts' prefixes into the settings object's fourth
     * field; mode 2 checks a choice "x|printer|document" (an empty printer
     * is the default one): 1 when the printer is there, else IOException
     * "Cannot print!".
     */
    public static int printerDialog(int mode, String text, Object settings) {
        return printerDialog_L(mode, text, settings);
    }

    /**
     * Lets the user choose the printer (and its settings) in the print
     * dialog; true when a choice was confirmed, which later documents use.
     */
    public boolean choosePrinter() {
        return setupPrintJob_aaaaaaaaaaaaaaaaaaaaaaabbbbbbbbb() == 1;
    }

    public boolean startDocument(String name) {
        return document_kl(name);
    }

    public void endDocument() {
        documentL();
    }

    /** Ends the document without printing any of it. */
    public void abortDocument() {
        document_aZa();
    }

    /** Starts a page and fills in its metrics; false without a document. */
    public boolean startPage(PageInfo page) {
        return startPrintPage_bbbccc(page) == 1;
    }

    public void endPage() {
        endPrintPageuvv();
    }

    /** Draws on the current page; null without a document. */
    public Graphics pageGraphics() {
        int id = pageGraphics_jkkk();
        if (id == 0) {
            return null;
        }
        Wrapper context = new Wrapper();
        context.type = 'I';
        context.longValue = id;
        return new Graphics(context);
    }

    /** Prints the image stretched over the rectangle given in points, at the page's resolution. */
    public boolean printImage(Image image, double x, double y, double width, double height, double xDPI,
            double yDPI) {
        return print_K(image, x, y, width, height, xDPI, yDPI) == 1;
    }

    /** An image of the printer's format, or null. */
    public Image printerImage(int width, int height) {
        return (Image) image_aaZe(width, height);
    }
}
