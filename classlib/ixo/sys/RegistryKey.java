package ixo.sys;

/**
 * A key of the registry, by root and path (components separated by '\').
 * Each operation opens and closes the key afresh, so a key sees the
 * registry as it is at that moment; open() is needed only to learn whether
 * the key can be opened. Failures answer false, 0 or null.
 */
public final class RegistryKey {
    public static final int CLASSES_ROOT = 1;
    public static final int CURRENT_USER = 2;
    public static final int LOCAL_MACHINE = 3;
    public static final int USERS = 4;
    public static final int CURRENT_CONFIG = 5;
    public static final int DYN_DATA = 6;

    /** Listing flags: registry order; case-sensitive; descending; int[] or long[] indices. */
    public static final int LIST_UNSORTED = 1;
    public static final int LIST_CASE_SENSITIVE = 2;
    public static final int LIST_DESCENDING = 4;
    public static final int LIST_INT_INDICES = 8;
    public static final int LIST_LONG_INDICES = 16;

    private final RegistryKey_gggggggh key;

    /** A key to read (and, with write, to change; with create, made when missing). */
    public RegistryKey(int root, String path, boolean write, boolean create) {
        this(new RegistryKey_gggggggh(false, root, path, write, create, 0));
    }

    private RegistryKey(RegistryKey_gggggggh key) {
        this.key = key;
    }

    /** A key that never opens. */
    public static RegistryKey detached(int root, String path) {
        return new RegistryKey(new RegistryKey_gggggggh(true, root, path, false, false, 0));
    }

    /** Opens the key; false when it cannot be opened. */
    public boolean open() {
        return key.openKey_bc() != 0;
    }

    public void close() {
        key.key_mnnn();
    }

    /**
     * Gives the key the peer the natives work on when open() has not: true
     * when this call opened it, so that closeAfterCall closes it again and
     * no peer is left behind. A key that cannot be opened has none, and the
     * operation answers its failure value.
     */
    private boolean openForCall() {
        return !key.hasPeer() && key.openKey_bc() != 0;
    }

    private void closeAfterCall(boolean opened) {
        if (opened) {
            key.key_mnnn();
        }
    }

    public int subKeyCount() {
        boolean opened = openForCall();
        try {
            return key.subKeyCount_Zg();
        } finally {
            closeAfterCall(opened);
        }
    }

    public int valueCount() {
        boolean opened = openForCall();
        try {
            return key.valueCount_Zg();
        } finally {
            closeAfterCall(opened);
        }
    }

    /** Appends the name of the sub-key at the index; false when there is none. */
    public boolean appendSubKeyName(int index, StringBuilder out) {
        boolean opened = openForCall();
        try {
            return key.subKeyChars_nnnoo(index, out) != 0;
        } finally {
            closeAfterCall(opened);
        }
    }

    /** The name of the sub-key at the index; IndexOutOfBoundsException when there is none. */
    public String subKeyName(int index) {
        boolean opened = openForCall();
        try {
            return key.keyName_j(index);
        } finally {
            closeAfterCall(opened);
        }
    }

    /** The sub-keys' names in the order the LIST_ flags ask for (by name, ignoring case, by default). */
    public String[] subKeyNames(int flags) {
        return (String[]) subKeys(flags & ~(LIST_INT_INDICES | LIST_LONG_INDICES));
    }

    /** The sub-keys' indices in that order. */
    public int[] subKeyIndices(int flags) {
        return (int[]) subKeys((flags | LIST_INT_INDICES) & ~LIST_LONG_INDICES);
    }

    public long[] subKeyLongIndices(int flags) {
        return (long[]) subKeys(flags | LIST_LONG_INDICES);
    }

    private Object subKeys(int flags) {
        boolean opened = openForCall();
        try {
            return key.subKeys_Zg(flags);
        } finally {
            closeAfterCall(opened);
        }
    }

    /** The value of the name (null: the default value); null when there is none. */
    public RegistryValue getValue(String name) {
        RegistryValue value = new RegistryValue();
        boolean opened = openForCall();
        try {
            return key.registryGetValue_jjjjjjkkk(name, value) != 0 ? value : null;
        } finally {
            closeAfterCall(opened);
        }
    }

    /** The value at the index; IndexOutOfBoundsException when there is none. */
    public RegistryValue valueAt(int index) {
        RegistryValue value = new RegistryValue();
        boolean opened = openForCall();
        try {
            return key.registryValueAt_kkkkkkkkkkkk(index, value) != 0 ? value : null;
        } finally {
            closeAfterCall(opened);
        }
    }

    public boolean setString(String name, String text) {
        return setText(name, text, false);
    }

    public boolean setExpandableString(String name, String text) {
        return setText(name, text, true);
    }

    private boolean setText(String name, String text, boolean expandable) {
        boolean opened = openForCall();
        try {
            return key.setString_ccccd(name, text, expandable) != 0;
        } finally {
            closeAfterCall(opened);
        }
    }

    public boolean setNumber(String name, int number) {
        boolean opened = openForCall();
        try {
            return key.setDword_bbbc(name, number) != 0;
        } finally {
            closeAfterCall(opened);
        }
    }

    public boolean setBytes(String name, byte[] bytes) {
        boolean opened = openForCall();
        try {
            return key.setBinary_ccccd(name, bytes) != 0;
        } finally {
            closeAfterCall(opened);
        }
    }

    /** Deletes the key (which must have no sub-keys). */
    public boolean delete() {
        boolean opened = openForCall();
        try {
            return key.deleteKeyR() != 0;
        } finally {
            closeAfterCall(opened);
        }
    }

    public boolean deleteValue(String name) {
        boolean opened = openForCall();
        try {
            return key.deleteValueR(name) != 0;
        } finally {
            closeAfterCall(opened);
        }
    }
}
