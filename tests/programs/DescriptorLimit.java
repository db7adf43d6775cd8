import java.io.FileInputStream;
import java.io.FileOutputStream;
import java.io.IOException;

// Run with 64 descriptors at most (DescriptorLimit.files): opens a file
// again and again until no descriptor is left, then writes to standard
// output and error, which must arrive all the same.
public class DescriptorLimit {
  public static void main(String[] args) throws IOException {
    new FileOutputStream("data").close();
    FileInputStream[] open = new FileInputStream[100000];
    int count = 0;
    try {
      while (count < open.length) {
        open[count] = new FileInputStream("data");
        count++;
      }
    } catch (IOException e) {
      // No descriptor left.
    }
    System.out.println("opened until none was left: " + (count < open.length));
    System.err.println("standard error with no descriptor left");
    System.out.println("standard output with no descriptor left");
    for (int i = 0; i < count; i++) {
      open[i].close();
    }
    System.out.println("closed them all");
  }
}
