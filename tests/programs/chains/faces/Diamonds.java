// Interfaces with default methods, classes that implement them, and which
// method a call runs on an instance: see ../../InterfaceSelection.java.
// The types marked "later" are compiled again from
// ../../later/DiamondsLater.java after this file, as a library changes
// after the classes that use it were built.
package chains.faces;

import java.lang.reflect.InvocationTargetException;
import java.lang.reflect.Method;

interface A { default int f() { return 1; } }
interface B extends A { default int f() { return 2; } }
interface C2 extends A { }
interface D extends C2, B { }
interface E extends A, B { }
class AB implements A, B { }
class X implements D { }
class Y implements C2, B { }
class T implements E { }
// A class's method comes before every default method, also from a
// superclass.
class K implements B { public int f() { return 3; } }
class K2 extends K implements E { }
// The interfaces of the superclasses count as the class's own.
class P implements A { }
class Q extends P implements B { }
class Q2 extends P implements C2 { }
// Later: R declares f() again, abstract.
interface R extends B { }
class W implements R { }
// Later: G2 gets a default g() of its own.
interface G1 { default int g() { return 1; } }
interface G2 { }
class Z implements G1, G2 { }
class Z2 extends Z { public int g() { return 5; } }
// Later: PA implements I with a public m(); PB's private m() was compiled
// when PA had none.
interface I { int m(); }
class PA { }
class PB extends PA { private int m() { return 2; } }
// Later: SA's m() becomes an instance method that implements J; SB's
// static m() was compiled when SA's was static too.
interface J { int m(); }
class SA { public static int m() { return 0; } }
class SB extends SA { public static int m() { return 1; } }
// Later: H gets a default h(); G's private h() was compiled when H had
// none.
interface H { }
class G implements H { private int h() { return 2; } }
// Later: the calls that need the later types to compile.
class LaterCalls {
    static int call(String form, Object x) { throw new Error("compiled before the later types"); }
}

public class Diamonds {
    // One call site per form, shared by every row, so that a site meets
    // instances of many classes.
    static int call(String form, Object x) {
        switch (form) {
            case "A": return ((A) x).f();
            case "B": return ((B) x).f();
            case "C2": return ((C2) x).f();
            case "D": return ((D) x).f();
            case "E": return ((E) x).f();
            case "AB": return ((AB) x).f();
            case "X": return ((X) x).f();
            case "Y": return ((Y) x).f();
            case "T": return ((T) x).f();
            case "K": return ((K) x).f();
            case "K2": return ((K2) x).f();
            case "Q": return ((Q) x).f();
            case "Q2": return ((Q2) x).f();
            case "R": return ((R) x).f();
            case "W": return ((W) x).f();
            case "G1": return ((G1) x).g();
            case "Z": return ((Z) x).g();
            case "Z2": return ((Z2) x).g();
            case "I": return ((I) x).m();
            case "J": return ((J) x).m();
            default: return LaterCalls.call(form, x);
        }
    }

    static String outcome(String form, Object x) {
        try {
            return String.valueOf(call(form, x));
        } catch (Throwable e) {
            return e.getClass().getName();
        }
    }

    static String invoke(Method m, Object x) {
        try {
            return String.valueOf(m.invoke(x));
        } catch (InvocationTargetException e) {
            return "target:" + e.getCause().getClass().getName();
        } catch (Throwable e) {
            return e.getClass().getName();
        }
    }

    static String reflect(String name, String type, Object x) {
        try {
            Method m = Class.forName("chains.faces." + type).getMethod(name);
            return invoke(m, x);
        } catch (Throwable e) {
            return e.getClass().getName();
        }
    }

    // Each call twice, the second time through what the first left in
    // its call site: an answer that changes prints both.
    static String twice(String first, String second) {
        return first.equals(second) ? first : first + "/" + second;
    }

    static String[] of(String... names) { return names; }

    // A row: the class of x, then each call form: "virtual", the call on x
    // declared as a class; "interface", through each interface it
    // implements; "invoke", Method.invoke of the Method that getMethod
    // finds in each of the types named.
    static void row(String name, String method, Object x, String virtual, String[] faces, String[] invoked) {
        StringBuilder s = new StringBuilder(name + ":");
        if (virtual != null) s.append(" virtual ").append(twice(outcome(virtual, x), outcome(virtual, x)));
        s.append(" interface");
        for (String face : faces) s.append(' ').append(face).append(' ').append(twice(outcome(face, x), outcome(face, x)));
        s.append(" invoke");
        for (String type : invoked) s.append(' ').append(type).append(' ').append(twice(reflect(method, type, x), reflect(method, type, x)));
        System.out.println(s);
    }

    public static void run() throws Exception {
        row("AB", "f", new AB(), "AB", of("A", "B"), of("A", "B"));
        row("X", "f", new X(), "X", of("A", "B", "C2", "D"), of("A", "B", "C2", "D"));
        row("Y", "f", new Y(), "Y", of("A", "B", "C2"), of("A", "B", "C2"));
        row("T", "f", new T(), "T", of("A", "B", "E"), of("A", "B", "E"));
        row("K", "f", new K(), "K", of("A", "B"), of("K", "A", "B"));
        row("K2", "f", new K2(), "K2", of("A", "B", "E"), of("K2", "A", "B", "E"));
        row("Q", "f", new Q(), "Q", of("A", "B"), of("A", "B"));
        row("Q2", "f", new Q2(), "Q2", of("A", "C2"), of("A", "C2"));
        row("W", "f", new W(), "W", of("A", "B", "R"), of());
        row("Z", "g", new Z(), "Z", of("G1", "G2"), of("G1", "G2"));
        row("Z2", "g", new Z2(), "Z2", of("G1", "G2"), of("Z2", "G1", "G2"));
        row("PA", "m", new PA(), "PA", of("I"), of("PA", "I"));
        row("PB", "m", new PB(), "PA", of("I"), of("PA", "I"));
        row("SA", "m", new SA(), "SA", of("J"), of("SA", "J"));
        row("SB", "m", new SB(), "SA", of("J"), of("SA", "J"));
        row("G", "h", new G(), null, of("H"), of("H"));
        // The private and static methods themselves.
        for (Class<?> c : new Class<?>[] {PB.class, SB.class, G.class}) {
            for (Method m : c.getDeclaredMethods()) {
                m.setAccessible(true);
                System.out.println(c.getSimpleName() + "." + m.getName() + " itself: " + invoke(m, c.newInstance()));
            }
        }
    }
}
