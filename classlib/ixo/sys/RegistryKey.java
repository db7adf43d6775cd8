package ixo.sys;

/**
 * A key of the registry, by root and path (components separated by '\').
 * Each operation opens and closes the key afresh, so a key sees the
 * registry as it is at that moment. Failures answer false, 0 or null.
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

    public int subKeyCount() {
        return key.subKeyCount_Zg();
    }

    public int valueCount() {
        return key.valueCount_Zg();
    }

    /** Appends the name of the sub-key at the index; false when there is none. */
    public boolean appendSubKeyName(int index, StringBuilder out) {
        return key.subKeyChars_nnnoo(index, out) != 0;
    }

    /** The name of the sub-key at the index; IndexOutOfBoundsException when there is none. */
    public String subKeyName(int index) {
        return key.keyName_j(index);
    }

    /** The sub-keys' names in the order the LIST_ flags ask for (by name, ignoring case, by default). */
    public String[] subKeyNames(int flags) {
        return (String[]) key.subKeys_Zg(flags & ~(LIST_INT_INDICES | LIST_LONG_INDICES));
    }

    /** The sub-keys' indices in that order. */
    public int[] subKeyIndices(int flags) {
        return (int[]) key.subKeys_Zg((flags | LIST_INT_INDICES) & ~LIST_LONG_INDICES);
    }

    public long[] subKeyLongIndices(int flags) {
        return (long[]) key.subKeys_Zg(flags | LIST_LONG_INDICES);
    }

    /** The value of the name (null: the default value); null when there is none. */
    public RegistryValue getValue(String name) {
        RegistryValue value = new RegistryValue();
        return key.registryGetValue_jjjjjjkkk(name, value) != 0 ? value : null;
    }

    /** The value at the index; IndexOutOfBoundsException when there is none. */
    public RegistryValue valueAt(int index) {
        RegistryValue value = new RegistryValue();
        return key.registryValueAt_kkkkkkkkkkkk(index, value) != 0 ? value : null;
    }

    public boolean setString(String name, String text) {
        return key.setString_ccccd(name, text, false) != 0;
    }

    public boolean setExpandableString(String name, String text) {
        return key.setString_ccccd(name, text, true) != 0;
    }

    public boolean setNumber(String name, int number) {
        return key.setDword_bbbc(name, number) != 0;
    }

    public boolean setBytes(String name, byte[] bytes) {
        return key.setBinary_ccccd(name, bytes) != 0;
    }

    /** Deletes the open key (which must have no sub-keys). */
    public boolean delete() {
        return key.deleteKeyR() != 0;
    }

    public boolean deleteValue(String name) {
        return key.deleteValueR(name) != 0;
    }
}
