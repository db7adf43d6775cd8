// The classes of ../KindChanged.java as they are after the program was
// compiled: compiled over the program's classes, with each member whose
// kind the program meets changed.
class KindChangedLib {
    static int f = 6;
    int g = 8;

    static int m() { return 2; }

    int s() { return 4; }

    static int viaSuper() { return 10; }

    int same() { return 12; }
}

interface KindChangedFace {
    static int area() { return 14; }
}

class KindChangedRole {
    int act() { return 16; }
}

interface KindChangedBase {
    int v();
}

class KindChangedMaker {
    static KindChangedRole role() { return new KindChangedRole(); }

    static KindChangedBase base() {
        return new KindChangedBase() {
            public int v() { return 18; }
        };
    }
}
