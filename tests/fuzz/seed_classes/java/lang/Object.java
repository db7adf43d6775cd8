package java.lang;

public class Object {
  public Object() {}

  public boolean equals(Object other) { return this == other; }

  public int hashCode() { return 7; }

  public String toString() { return "object"; }

  protected void finalize() throws Throwable {}
}
