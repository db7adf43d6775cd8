import java.io.File;
import java.io.FileOutputStream;
import java.io.IOException;

// The settings of ProgramEnvironment.env reach the program: a value as it
// stands, and @WORK@ as the program's own directory, where its registry
// lives too.
public class ProgramEnvironment {
  public static void main(String[] args) throws IOException {
    System.out.println("greeting: " + System.getenv("GREETING"));
    System.out.println("unset: " + System.getenv("IXO_TEST_UNSET"));
    String marker = System.getenv("MARKER");
    FileOutputStream out = new FileOutputStream(marker);
    out.write('x');
    out.close();
    System.out.println("marker in the current directory: " + new File("marker").exists());
    String registry = System.getenv("IXO_REGISTRY");
    String directory = marker.substring(0, marker.length() - "marker".length());
    System.out.println("registry of its own: " + registry.equals(directory + "registry.db"));
  }
}
