import ixo.fx.Brush;
import ixo.fx.Color;
import ixo.fx.Graphics;
import ixo.fx.print.PageInfo;
import ixo.fx.print.PrintJob_h;
import ixo.fx.print.PrinterControl;
import java.io.BufferedReader;
import java.io.File;
import java.io.InputStreamReader;

// Prints a document of two A4 pages with a red rectangle on the first to
// the default PDF printer, aborts a second document, prints a third on the
// printer picked in the print dialog, and reads the PDF
// back: its pages, their size, and the rectangle in the first page's
// raster.
public class WindowPrint {
  public static void main(String[] args) throws Exception {
    String[] printers = PrintJob_h.printers();
    System.out.println(printers[0]);
    System.out.println(printers[1]);

    PrintJob_h job = new PrintJob_h(null);
    System.out.println("selected " + job.printerSelected);
    job.printerControl = new PrinterControl();
    job.printerControl.valuesFlags = PrinterControl.PAPER | PrinterControl.DUPLEX;
    job.printerControl.paperSize = PrinterControl.A4;
    job.printerControl.duplexMode = PrinterControl.LONG_EDGE;
    System.out.println("started " + job.startDocument("Report"));
    PageInfo page = new PageInfo();
    System.out.println("page started " + job.startPage(page));
    System.out.println("another page before its end " + job.startPage(page));
    System.out.println("dpi " + (int) page.xDPI + " x " + (int) page.yDPI + ", screen scale " + Math.round(page.xScreenScale * 1000) + " thousandths");
    System.out.println("paper " + Math.round(page.fullPageWidth * 100) + " x " + Math.round(page.fullPageHeight * 100)
        + " hundredths of a point, printable from " + (int) page.imageableX + ", " + (int) page.imageableY);
    Graphics graphics = job.pageGraphics();
    graphics.setBrush(new Brush(new Color(200, 0, 0)));
    // Printer pixels from the paper's corner: the raster starts at 25, 25.
    graphics.rect(100, 200, 200, 50, true, false);
    job.endPage();
    job.startPage(page);
    job.endPage();
    job.endDocument();
    job.endDocument();

    PrintJob_h aborted = new PrintJob_h("archive");
    aborted.startDocument("Draft");
    aborted.startPage(page);
    aborted.pageGraphics().rect(0, 0, 50, 50, true, false);
    aborted.abortDocument();

    PrintJob_h nowhere = new PrintJob_h("Nobody");
    System.out.println("unknown printer starts " + nowhere.startDocument("Lost"));
    System.out.println("no page without a document " + nowhere.startPage(page));
    // The name would reach the system as "Archive".
    try {
      new PrintJob_h("Archive\u0000junk");
      System.out.println("a printer name with a NUL made a job");
    } catch (java.io.IOException e) {
      System.out.println("a printer name with a NUL: " + e.getMessage());
    }

    // The dialog's user picks the archive printer (300 dots per inch) for a
    // job made on the default one.
    PrintJob_h chosen = new PrintJob_h(null);
    System.out.println("dialog confirmed " + chosen.choosePrinter());
    chosen.startDocument("Chosen");
    chosen.startPage(page);
    System.out.println("chosen dpi " + (int) page.xDPI + ", paper " + Math.round(page.fullPageWidth) + " x "
        + Math.round(page.fullPageHeight));
    chosen.endPage();
    chosen.endDocument();
    System.out.println("chosen document written " + new File("Chosen.pdf").exists());

    String[] names = new File(".").list();
    for (int i = 0; i < names.length; i++) {
      if (names[i].equals("Report.pdf") || names[i].endsWith(".tmp")) System.out.println("file " + names[i]);
    }
    Process probe = Runtime.getRuntime().exec(new String[] {System.getenv("PDF_PROBE"), "Report.pdf",
        "75", "175", "274", "224", "275", "224", "74", "175"});
    BufferedReader lines = new BufferedReader(new InputStreamReader(probe.getInputStream()));
    for (String line = lines.readLine(); line != null; line = lines.readLine()) System.out.println(line);
    System.out.println("probe exit " + probe.waitFor());
  }
}
