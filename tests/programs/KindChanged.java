// Code compiled against classes whose members later changed kind: each
// class below is compiled again from later/KindChanged.java after this
// file, with its methods and fields turned from instance to static or back,
// an interface turned into a class and a class into an interface. Every use
// that no longer fits what it was compiled for throws
// IncompatibleClassChangeError, each time it runs.
public class KindChanged {
    interface Use {
        int run();
    }

    static void attempt(String name, Use use) {
        for (int i = 0; i < 2; i++) {
            try {
                System.out.println(name + ": " + use.run());
            } catch (IncompatibleClassChangeError e) {
                System.out.println(name + ": " + e.getClass().getName());
            }
        }
    }

    public static void main(String[] args) {
        final KindChangedLib lib = new KindChangedLib();
        attempt("instance method, now static", new Use() {
            public int run() { return lib.m(); }
        });
        attempt("static method, now an instance method", new Use() {
            public int run() { return KindChangedLib.s(); }
        });
        attempt("instance field, now static", new Use() {
            public int run() { return lib.f; }
        });
        attempt("static field, now an instance field", new Use() {
            public int run() { return KindChangedLib.g; }
        });
        attempt("super call, now static", new Use() {
            public int run() { return new KindChangedSub().callSuper(); }
        });
        attempt("unchanged method", new Use() {
            public int run() { return lib.same(); }
        });
        attempt("interface method, now static", new Use() {
            public int run() {
                KindChangedFace face = new KindChangedShape();
                return face.area();
            }
        });
        attempt("interface call, interface now a class", new Use() {
            public int run() { return KindChangedMaker.role().act(); }
        });
        attempt("virtual call, class now an interface", new Use() {
            public int run() { return KindChangedMaker.base().v(); }
        });
    }
}

class KindChangedLib {
    int f = 6;
    static int g = 8;

    int m() { return 2; }

    static int s() { return 4; }

    int viaSuper() { return 10; }

    int same() { return 12; }
}

class KindChangedSub extends KindChangedLib {
    int callSuper() { return super.viaSuper(); }
}

interface KindChangedFace {
    int area();
}

class KindChangedShape implements KindChangedFace {
    public int area() { return 14; }
}

interface KindChangedRole {
    int act();
}

class KindChangedActor implements KindChangedRole {
    public int act() { return 16; }
}

class KindChangedBase {
    int v() { return 18; }
}

class KindChangedMaker {
    static KindChangedRole role() { return new KindChangedActor(); }

    static KindChangedBase base() { return new KindChangedBase(); }
}
