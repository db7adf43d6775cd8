package java.lang;

// A program's own class under java/ whose name hashes like java/lang/System
// and whose method, with another descriptor, hashes to the key of the
// machine's arraycopy native (see NativeKeyCollision).
public class Sytsem {
    public static native void arraycopyzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzznaaaaaaa();
}
