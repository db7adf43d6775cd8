package java.lang;

/** Access to the machine: the clock, array copies, identity hash codes, properties. */
public final class System {
    private System() {
    }
}
