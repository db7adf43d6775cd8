package ixo.reflect;

// A program's own class under ixo/ whose name hashes like ixo/reflect/Method
// and whose static void method hashes to the key of the machine's
// reflective-call marker (see NativeKeyCollision).
public class Mehtod {
    public static native void invokezzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzztaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa();
}
