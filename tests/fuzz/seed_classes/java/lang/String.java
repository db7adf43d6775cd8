package java.lang;

public final class String implements java.io.Serializable, Comparable {
  private static final long serialVersionUID = -6849794470754667710L;
  private final char[] value;

  public String() { value = new char[0]; }

  public int length() { return value.length; }

  public int compareTo(Object other) { return length() - ((String) other).length(); }
}
