package ixo.sys;

/**
 * Heap diagnostics: a census of live objects by type that reports which
 * counts grew since its snapshot, and the explanation of why an object is
 * still alive.
 */
public final class HeapCensus_x {
    /** The machine's key to this holder's census (field 1). */
    private int census;

    public HeapCensus_x() {
        objectCensus_VVVVVVVVVVVVW(this, 0);
    }

    /** Counts the live objects by type. */
    public void snapshot() {
        objectCensus_VVVVVVVVVVVVW(this, 1);
    }

    /** "type = growth, " for every type with more live objects than at the snapshot; "" when none grew. */
    public String growth() {
        return objectCensus_VVVVVVVVVVVVW(this, 2);
    }

    /**
     * The chain of objects that keeps the object alive, one line each, ending
     * with the root that holds the last ("Is in static variable ...", "Is on
     * native stack", ...) or "Not found!". A collection runs afterwards.
     */
    public static String referencesTo(Object object) {
        return Vm.findReferences_XXXXYYYYYYYYYY(~System.identityHashCode(object), false);
    }
}
