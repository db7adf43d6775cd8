// The classes of ../RefusedReflectiveCalls.java that change after the
// program was compiled: compiled over the program's classes, each now
// declaring an abstract method that a subclass or implementation compiled
// before does not have.
abstract class RefusedAbstract {
    public abstract int m();
}

abstract class RefusedMiddle extends RefusedTop {
    public abstract int m();
}

interface RefusedFace {
    int m();
}
