// Natives of system classes are found by a key that a program's own class
// under java/ or ixo/ can hash to with another descriptor. Such a method
// must stay unbound: the machine's native would read argument words the
// call does not push, or push result words the method does not have.
public class NativeKeyCollision {
    public static void main(String[] args) {
        try {
            java.lang.Sytsem.arraycopyzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzznaaaaaaa();
            System.out.println("arraycopy's key: no exception");
        } catch (Throwable t) {
            System.out.println("arraycopy's key: " + t.getClass().getName());
        }
        // Unbound under ixo/, a native does nothing; bound to the marker of
        // reflective calls, every call would leave a word on the stack.
        for (int i = 0; i < 100000; i++) {
            ixo.reflect.Mehtod.invokezzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzztaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa();
        }
        System.out.println("the marker's key: returned");
    }
}
