import ixo.sys.Notifyb;
import ixo.sys.Shell;
import java.io.BufferedReader;
import java.io.File;
import java.io.FileInputStream;
import java.io.InputStreamReader;
import java.io.IOException;
import java.io.InputStream;

// Shortcuts whose .lnk bytes carry the description and the hot key,
// special folders in their XDG places (null where there is none, also
// right after a folder that was found), mail into the outbox, a program
// started by the shell, and change notifications that read only a String
// path.
public class ShellServices {
  static String work = System.getenv("WORK");

  public static void main(String[] args) throws Exception {
    System.out.println("available: " + Shell.available() + ", platform " + Shell.platformId()
        + ", administrator " + Shell.userIsAdministrator());

    int[] folders = {Shell.APPLICATION_DATA, Shell.APPLICATION_DATA | Shell.ALL_USERS, Shell.PROGRAMS,
        Shell.PROGRAMS | Shell.ALL_USERS, Shell.START_MENU, Shell.START_MENU | Shell.ALL_USERS, Shell.DESKTOP,
        Shell.DESKTOP | Shell.ALL_USERS, 5};
    for (int i = 0; i < folders.length; i++) {
      System.out.println("folder " + Integer.toHexString(folders[i]) + ": " + local(Shell.specialFolder(folders[i])));
    }

    Shell.createShortcut("/bin/true", "-x", work + "/paired", "description=A%7cB|hotkey=C-F2", false);
    byte[] paired = read(work + "/paired.lnk");
    System.out.println("hot key: " + (paired[0x40] & 0xff) + " " + (paired[0x41] & 0xff));
    System.out.println("description A|B: " + holds(paired, "A|B"));
    Shell.createShortcut("/bin/true", null, work + "/plain.lnk", "Plain = no, it has one", false);
    System.out.println("description with '=': " + holds(read(work + "/plain.lnk"), "Plain = no, it has one"));
    Shell.createShortcut("/bin/true", null, work + "/whole", "Just a description", true);
    System.out.println("kept link path: " + new File(work + "/whole").exists() + " "
        + new File(work + "/whole.lnk").exists() + ", description " + holds(read(work + "/whole"), "Just a description"));
    try {
      Shell.createShortcut("/bin/true", null, work + "/missing/link", null, false);
      System.out.println("no exception");
    } catch (IOException e) {
      System.out.println("missing folder: " + e.getMessage());
    }

    Shell.sendMail("Hello", new String[] {"a@example.org", null, "b@example.org"}, null, "Body text", 0);
    String[] outbox = new File(work + "/outbox").list();
    System.out.println("outbox: " + outbox.length + " message");
    BufferedReader message = new BufferedReader(new InputStreamReader(new FileInputStream(work + "/outbox/" + outbox[0])));
    for (String line = message.readLine(); line != null; line = message.readLine()) {
      if (line.startsWith("To:") || line.startsWith(" ") || line.startsWith("Subject:") || line.startsWith("Body")) {
        System.out.println("  " + line);
      }
    }
    message.close();

    Process child = Shell.open("/bin/sh", "open", "-c \"exit 3\"", work);
    System.out.println("opened a program: exit " + child.waitFor());
    try {
      Shell.open(work + "/no-such-program", null, null, null);
      System.out.println("no exception");
    } catch (IOException e) {
      System.out.println("missing program: IOException");
    }

    Shell.associationsChanged();
    Shell.directoryChanged(work);
    Notifyb.shellChangeNotify_aaaaaaaZaZaZaaXa(2, new Object[0]);
    Notifyb.shellChangeNotify_aaaaaaaZaZaZaaXa(2, new Object[] {Integer.valueOf(7)});
    Notifyb.shellChangeNotify_aaaaaaaZaZaZaaXa(2, new Object[] {new StringBuilder("not a String")});
    Notifyb.shellChangeNotify_aaaaaaaZaZaZaaXa(2, null);
    Notifyb.shellChangeNotify_aaaaaaaZaZaZaaXa(9, null);
    System.out.println("notifications sent");
  }

  static String local(String path) {
    return path != null && path.startsWith(work) ? "WORK" + path.substring(work.length()) : path;
  }

  static byte[] read(String path) throws IOException {
    InputStream in = new FileInputStream(path);
    byte[] bytes = new byte[(int) new File(path).length()];
    int n = 0;
    while (n < bytes.length) {
      n += in.read(bytes, n, bytes.length - n);
    }
    in.close();
    return bytes;
  }

  // Whether the bytes hold the text as a counted UTF-16LE string.
  static boolean holds(byte[] bytes, String text) {
    for (int at = 0; at + 2 + 2 * text.length() <= bytes.length; at++) {
      if ((bytes[at] & 0xff) + ((bytes[at + 1] & 0xff) << 8) != text.length()) {
        continue;
      }
      boolean same = true;
      for (int i = 0; i < text.length() && same; i++) {
        same = bytes[at + 2 + 2 * i] == (byte) text.charAt(i) && bytes[at + 3 + 2 * i] == 0;
      }
      if (same) {
        return true;
      }
    }
    return false;
  }
}
