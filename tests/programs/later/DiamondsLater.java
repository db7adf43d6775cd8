// The types of ../chains/faces/Diamonds.java marked "later", as they are
// after the classes that use them were compiled.
package chains.faces;

interface R extends B { int f(); }
interface G2 { default int g() { return 2; } }
class PA implements I { public int m() { return 1; } }
class SA implements J { public int m() { return 0; } }
interface H { default int h() { return 1; } }

class LaterCalls {
    static int call(String form, Object x) {
        switch (form) {
            case "G2": return ((G2) x).g();
            case "PA": return ((PA) x).m();
            case "SA": return ((SA) x).m();
            case "H": return ((H) x).h();
            default: throw new Error("no call " + form);
        }
    }
}
