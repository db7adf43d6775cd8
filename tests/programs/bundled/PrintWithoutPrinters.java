import ixo.fx.print.PrintJob_h;
import java.io.IOException;

// Without the printer setting there are no printers: the lists are empty
// and a job on the default printer cannot be made.
public class PrintWithoutPrinters {
  public static void main(String[] args) {
    String[] printers = PrintJob_h.printers();
    System.out.println(printers[0]);
    System.out.println(printers[1]);
    try {
      new PrintJob_h(null);
      System.out.println("made a job");
    } catch (IOException e) {
      System.out.println(e);
    }
    System.out.println(PrintJob_h.printerDialog(0, null, null));
    try {
      PrintJob_h.printerDialog(2, "print|Office|Report", null);
    } catch (Exception e) {
      System.out.println(e);
    }
  }
}
