// Which method a call runs when the receiver's class gets it from an
// interface: a class's own or inherited method first (a private one does
// not count), else the most specific default method of its interfaces,
// through every call form: on the class, through each interface, and
// Method.invoke. The classes are in chains/faces/Diamonds.java, some of
// them compiled against older versions of the types they use; two
// equally specific default methods raise IncompatibleClassChangeError, an
// abstract one AbstractMethodError.
//
// Two lines differ from the JDK on purpose. SB: SB's static m() sits
// where SA's instance m() is inherited, and every call of SA's or J's m()
// on an SB raises IncompatibleClassChangeError, where the JDK runs SA's
// m() (0). Z: the calls through G1 and G2 raise
// IncompatibleClassChangeError as every other form does, where the JDK
// raises its subclass AbstractMethodError.
public class InterfaceSelection {
    public static void main(String[] args) throws Exception {
        chains.faces.Diamonds.run();
    }
}
