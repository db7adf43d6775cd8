import ixo.comm.SerialPort;
import java.io.File;
import java.io.IOException;
import java.io.InputStream;
import java.io.OutputStream;

// Serial ports over echoing pseudo-terminals: only the configured ports
// that can be opened are listed, bytes written come back, and names other
// than COM<n>[:] never reach a device.
public class SerialPorts {
  public static void main(String[] args) throws Exception {
    String work = System.getenv("WORK");
    Process echo = Runtime.getRuntime().exec(new String[] {System.getenv("PTY_ECHO"), work + "/com2", work + "/com5"});
    for (int i = 0; i < 500 && !(new File(work + "/com2").exists() && new File(work + "/com5").exists()); i++) {
      Thread.sleep(10);
    }
    System.out.println("max ports: " + SerialPort.maxPorts() + ", port 12: " + SerialPort.portName(12));
    System.out.println("list: " + SerialPort.list());
    String[] names = {"COM2", "com5:", "COM3", "COM2:x", "/etc/shadow", "/dev/null", work + "/com2", "COM", "COM02"};
    for (int i = 0; i < names.length; i++) {
      System.out.println("test " + names[i].replace(work, "WORK") + ": " + SerialPort.test(names[i]));
    }
    try {
      new SerialPort("/dev/null", 9600, 8, SerialPort.NO_PARITY, 1, -1, false);
      System.out.println("no exception");
    } catch (IOException e) {
      System.out.println("open /dev/null: " + e.getMessage());
    }
    try {
      new SerialPort("COM3", 9600, 8, SerialPort.NO_PARITY, 1, -1, false);
      System.out.println("no exception");
    } catch (IOException e) {
      System.out.println("open a missing port: IOException");
    }

    SerialPort port = new SerialPort("COM2:", 19200, 8, SerialPort.NO_PARITY, 1, -1, true);
    System.out.println("list with COM2 open: " + SerialPort.list());
    OutputStream out = port.getOutputStream();
    InputStream in = port.getInputStream();
    out.write("hello, port\n".getBytes());
    out.flush();
    byte[] back = new byte[12];
    int n = 0;
    while (n < back.length) {
      n += in.read(back, n, back.length - n);
    }
    System.out.print("echo: " + new String(back));
    System.out.println("software flow: " + port.setFlowControl(SerialPort.SOFTWARE_FLOW));
    port.purge(SerialPort.PURGE_INPUT | SerialPort.PURGE_OUTPUT);
    port.close();
    System.out.println("flow control when closed: " + port.setFlowControl(SerialPort.HARDWARE_FLOW));
    try {
      out.write('x');
      System.out.println("no exception");
    } catch (IOException e) {
      System.out.println("write when closed: IOException");
    }
    System.out.println("list after close: " + SerialPort.list());

    SerialPort other = new SerialPort("COM5", 0, 8, SerialPort.EVEN_PARITY, 2, SerialPort.HARDWARE_FLOW, false);
    other.close();
    try {
      other.getInputStream();
      System.out.println("no exception");
    } catch (IOException e) {
      System.out.println("stream of a closed port: " + e.getMessage());
    }
    echo.destroy();
  }
}
