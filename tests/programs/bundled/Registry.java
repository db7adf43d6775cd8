import ixo.sys.RegistryKey;
import ixo.sys.RegistryKey_gggggggh;
import ixo.sys.RegistryValue;
import java.lang.reflect.Field;

// Keeps and reads back every value kind, lists sub-keys with each flag,
// fails past the end with the index as message, and deletes; paths and
// names holding a NUL are refused. Runs on a registry of its own.
public class Registry {
  static final String APP = "Software\\Test\\App";

  public static void main(String[] args) throws Exception {
    RegistryKey app = new RegistryKey(RegistryKey.CURRENT_USER, APP, true, true);
    System.out.println("open: " + app.open());
    System.out.println("string: " + app.setString("name", "Ixo"));
    System.out.println("expandable: " + app.setExpandableString("home", "%HOME%\\ixo"));
    System.out.println("number: " + app.setNumber("count", -7));
    System.out.println("bytes: " + app.setBytes("blob", new byte[] {1, -2, 3}));
    System.out.println("empty bytes: " + app.setBytes("none", null));
    System.out.println("default: " + app.setString(null, "the default"));
    System.out.println("values: " + app.valueCount());

    show(app.getValue("NAME"));
    show(app.getValue("home"));
    show(app.getValue("count"));
    show(app.getValue("blob"));
    show(app.getValue("none"));
    show(app.getValue(null));
    System.out.println("missing: " + app.getValue("missing"));
    for (int i = 0; i < app.valueCount(); i++) {
      System.out.print(i + ": ");
      show(app.valueAt(i));
    }
    try {
      app.valueAt(6);
      System.out.println("no exception");
    } catch (IndexOutOfBoundsException e) {
      System.out.println("past the end: " + e.getMessage());
    }

    // A key never opened opens itself for each operation and keeps no peer;
    // one that was opened keeps its peer until it is closed.
    RegistryKey unopened = new RegistryKey(RegistryKey.CURRENT_USER, APP + "\\unopened", true, true);
    System.out.println("unopened: set " + unopened.setString("name", "Ixo") + ", read "
        + unopened.getValue("name").text() + ", values " + unopened.valueCount() + ", sub-keys "
        + unopened.subKeyNames(0).length + ", peer kept " + hasPeer(unopened));
    System.out.println("unopened: delete " + unopened.delete() + ", peer kept " + hasPeer(unopened)
        + ", gone " + !new RegistryKey(RegistryKey.CURRENT_USER, APP + "\\unopened", false, false).open()
        + "; opened key's peer kept " + hasPeer(app));

    String[] names = {"beta", "Alpha", "gamma", "Delta"};
    for (int i = 0; i < names.length; i++) {
      RegistryKey sub = new RegistryKey(RegistryKey.CURRENT_USER, APP + "\\" + names[i], true, true);
      System.out.println("create " + names[i] + ": " + sub.open());
    }
    app.close();
    RegistryKey reader = new RegistryKey(RegistryKey.CURRENT_USER, APP, false, false);
    System.out.println("reader: " + reader.open() + ", sub-keys " + reader.subKeyCount());
    System.out.println("by name: " + join(reader.subKeyNames(0)));
    System.out.println("registry order: " + join(reader.subKeyNames(RegistryKey.LIST_UNSORTED)));
    System.out.println("case-sensitive: " + join(reader.subKeyNames(RegistryKey.LIST_CASE_SENSITIVE)));
    System.out.println("descending: " + join(reader.subKeyNames(RegistryKey.LIST_DESCENDING)));
    System.out.println("unsorted int[]: " + join(reader.subKeyIndices(RegistryKey.LIST_UNSORTED)));
    System.out.println("by name int[]: " + join(reader.subKeyIndices(0)));
    long[] wide = reader.subKeyLongIndices(RegistryKey.LIST_INT_INDICES);
    System.out.println("flags 24 long[]: " + wide.length + " " + wide[0] + " " + wide[3]);
    System.out.println("name 2: " + reader.subKeyName(2));
    try {
      reader.subKeyName(4);
      System.out.println("no exception");
    } catch (IndexOutOfBoundsException e) {
      System.out.println("sub-key past the end: " + e.getMessage());
    }
    StringBuilder out = new StringBuilder("keys:");
    System.out.println("append 1: " + reader.appendSubKeyName(1, out) + " " + out);
    System.out.println("append 4: " + reader.appendSubKeyName(4, out) + " " + out);
    // A used count the buffer could not hold is refused, not written past.
    Field count = Class.forName("java.lang.AbstractStringBuilder").getDeclaredField("count");
    count.setAccessible(true);
    StringBuilder forged = new StringBuilder("x");
    count.setInt(forged, -3);
    System.out.println("append with a negative count: " + reader.appendSubKeyName(0, forged));
    // A String has the layout of a char buffer but is immutable: the native
    // refuses one, and the literal stays as it was.
    Field peer = RegistryKey.class.getDeclaredField("key");
    peer.setAccessible(true);
    try {
      ((RegistryKey_gggggggh) peer.get(reader)).subKeyChars_nnnoo(1, "literal");
      System.out.println("appended to a String");
    } catch (IllegalArgumentException e) {
      System.out.println("append to a String: " + e.getClass().getName() + ", literal still " + "literal");
    }
    System.out.println("write through a reader: " + reader.setNumber("count", 1));

    // Paths and names with a NUL would reach the platform cut short.
    RegistryKey cut = new RegistryKey(RegistryKey.CURRENT_USER, APP + "\\beta\u0000X", true, false);
    System.out.println("open with a NUL: " + cut.open());
    System.out.println("delete with a NUL: " + cut.delete());
    System.out.println("beta still there: " + new RegistryKey(RegistryKey.CURRENT_USER, APP + "\\beta", false, false).open());
    RegistryKey writer = new RegistryKey(RegistryKey.CURRENT_USER, APP, true, false);
    writer.open();
    System.out.println("set a name with a NUL: " + writer.setString("name\u0000x", "cut"));
    System.out.println("read a name with a NUL: " + writer.getValue("name\u0000x"));
    System.out.println("delete a name with a NUL: " + writer.deleteValue("name\u0000x"));
    System.out.println("name unchanged: " + writer.getValue("name").text());

    RegistryKey none = RegistryKey.detached(RegistryKey.CURRENT_USER, APP);
    System.out.println("detached: " + none.open() + " " + none.subKeyCount() + " " + none.valueCount() + " "
        + none.getValue("name") + " " + none.setNumber("x", 1) + " " + none.subKeyNames(0) + " "
        + none.subKeyName(0) + " " + none.delete());

    System.out.println("delete value: " + writer.deleteValue("blob") + ", again " + writer.deleteValue("blob")
        + ", values " + writer.valueCount());
    System.out.println("delete a key with sub-keys: " + writer.delete());
    for (int i = 0; i < names.length; i++) {
      RegistryKey sub = new RegistryKey(RegistryKey.CURRENT_USER, APP + "\\" + names[i], true, false);
      System.out.println("delete " + names[i] + ": " + (sub.open() && sub.delete()));
    }
    System.out.println("sub-keys left: " + writer.subKeyCount());
    System.out.println("delete the key: " + writer.delete() + ", opens again " + writer.open());
    writer.close();
    System.out.println("closed key: " + writer.valueCount() + " " + writer.getValue("name"));
  }

  static boolean hasPeer(RegistryKey key) throws Exception {
    Field field = RegistryKey.class.getDeclaredField("key");
    field.setAccessible(true);
    Field peer = RegistryKey_gggggggh.class.getDeclaredField("peer");
    peer.setAccessible(true);
    return peer.getInt(field.get(key)) != 0;
  }

  static void show(RegistryValue value) {
    String data;
    switch (value.kind()) {
      case RegistryValue.NUMBER:
        data = String.valueOf(value.number());
        break;
      case RegistryValue.BINARY:
        data = join(value.bytes());
        break;
      default:
        data = value.text();
    }
    System.out.println("'" + value.name() + "' kind " + value.kind() + ": " + data);
  }

  static String join(String[] items) {
    StringBuilder text = new StringBuilder("[");
    for (int i = 0; i < items.length; i++) {
      text.append(i == 0 ? "" : " ").append(items[i]);
    }
    return text.append("]").toString();
  }

  static String join(int[] items) {
    StringBuilder text = new StringBuilder("[");
    for (int i = 0; i < items.length; i++) {
      text.append(i == 0 ? "" : " ").append(items[i]);
    }
    return text.append("]").toString();
  }

  static String join(byte[] items) {
    StringBuilder text = new StringBuilder("[");
    for (int i = 0; i < items.length; i++) {
      text.append(i == 0 ? "" : " ").append(items[i]);
    }
    return text.append("]").toString();
  }
}
