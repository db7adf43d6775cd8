import java.io.File;
import java.io.FileInputStream;
import java.io.FileOutputStream;
import java.io.IOException;
import java.io.RandomAccessFile;
import java.net.InetAddress;

// Names holding a NUL name nothing: each operation answers as for a name
// that does not exist, or with the error the Java platform gives, and never
// acts on the part before the NUL (a real file, library, host or variable
// here). native_demo.dll is beside the program and fails every start-up
// (NulNames.env), so loading it would show as an IllegalStateException.
// The output is what the JDK prints (there the library is missing).
public class NulNames {
  interface Case {
    Object run() throws Exception;
  }

  static final String DIR = "nuldir";
  static final String FILE = DIR + "/f";
  static final String NUL_FILE = FILE + "\u0000junk";
  static final String NUL_DIR = DIR + "\u0000junk";

  static void check(String name, Case operation) {
    String answer;
    try {
      Object result = operation.run();
      answer = result instanceof Object[] ? "array" : String.valueOf(result);
    } catch (Throwable e) {
      // The messages of the file classes are the JDK's; a host lookup's
      // names the host here, as a Socket's does on the JDK.
      String type = e.getClass().getName();
      answer = type + (type.startsWith("java.io.") ? ": " + e.getMessage() : "");
    }
    System.out.println(name + ": " + answer);
  }

  public static void main(String[] args) throws Exception {
    new File(DIR).mkdir();
    FileOutputStream out = new FileOutputStream(FILE);
    out.write(new byte[10]);
    out.close();
    new File(FILE).setLastModified(1000000000000L);

    files();
    streams();
    File file = new File(FILE);
    System.out.println("file untouched: " + file.exists() + " " + file.length() + " " + file.lastModified());
    System.out.println("no file made: " + new File(DIR).list().length);
    others();
  }

  static void files() {
    Case[] cases = {
      new Case() { public Object run() { return new File(NUL_FILE).exists(); } },
      new Case() { public Object run() { return new File(NUL_FILE).isFile(); } },
      new Case() { public Object run() { return new File(NUL_DIR).isDirectory(); } },
      new Case() { public Object run() { return new File(NUL_FILE).length(); } },
      new Case() { public Object run() { return new File(NUL_FILE).lastModified(); } },
      new Case() { public Object run() { return new File(NUL_FILE).setLastModified(0); } },
      new Case() { public Object run() { return new File(NUL_FILE).canRead(); } },
      new Case() { public Object run() { return new File(NUL_FILE).canWrite(); } },
      new Case() { public Object run() { return new File(NUL_DIR).list(); } },
      new Case() { public Object run() { return new File(NUL_DIR).listFiles(); } },
      new Case() { public Object run() { return new File(DIR + "/g\u0000junk").mkdir(); } },
      new Case() { public Object run() { return new File(DIR + "/g\u0000junk").mkdirs(); } },
      new Case() { public Object run() { return new File(NUL_FILE).delete(); } },
      new Case() { public Object run() throws IOException { return new File(DIR + "/h\u0000junk").createNewFile(); } },
      new Case() { public Object run() { return new File(NUL_FILE).renameTo(new File(DIR + "/r")); } },
      new Case() { public Object run() { return new File(FILE).renameTo(new File(DIR + "/r\u0000junk")); } },
    };
    String[] names = {"exists", "isFile", "isDirectory", "length", "lastModified", "setLastModified", "canRead",
        "canWrite", "list", "listFiles", "mkdir", "mkdirs", "delete", "createNewFile", "renameTo from",
        "renameTo to"};
    for (int i = 0; i < cases.length; i++) {
      check(names[i], cases[i]);
    }
  }

  static void streams() {
    Case[] cases = {
      new Case() { public Object run() throws IOException { return new FileInputStream(NUL_FILE); } },
      new Case() { public Object run() throws IOException { return new FileInputStream(new File(NUL_FILE)); } },
      new Case() { public Object run() throws IOException { return new FileOutputStream(NUL_FILE); } },
      new Case() { public Object run() throws IOException { return new FileOutputStream(NUL_FILE, true); } },
      new Case() { public Object run() throws IOException { return new RandomAccessFile(NUL_FILE, "r"); } },
      new Case() { public Object run() throws IOException { return new RandomAccessFile(NUL_FILE, "rw"); } },
    };
    String[] names = {"FileInputStream", "FileInputStream(File)", "FileOutputStream", "FileOutputStream append",
        "RandomAccessFile r", "RandomAccessFile rw"};
    for (int i = 0; i < cases.length; i++) {
      check(names[i], cases[i]);
    }
  }

  static void others() {
    Case[] cases = {
      new Case() { public Object run() { System.loadLibrary("native_demo.dll\u0000junk"); return "loaded"; } },
      new Case() {
        public Object run() {
          System.load(new File("native_demo.dll").getAbsolutePath() + "\u0000junk");
          return "loaded";
        }
      },
      new Case() { public Object run() throws IOException { return InetAddress.getByName("localhost\u0000junk"); } },
      new Case() { public Object run() { return System.getenv("PATH\u0000junk"); } },
      new Case() { public Object run() { return System.getProperty("java.version\u0000junk"); } },
    };
    String[] names = {"loadLibrary", "load", "InetAddress.getByName", "getenv", "getProperty"};
    for (int i = 0; i < cases.length; i++) {
      check(names[i], cases[i]);
    }
  }
}
