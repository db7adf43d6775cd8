package ixo.sys;

/**
 * The registry key the natives work on: a root, a path and how to open it.
 * The natives read the fields by position, so their order is fixed: the
 * peer id of the open key (0 when not open), detached, root, path, write,
 * create and the view flags. The class name is the one whose hash the
 * natives' keys carry; programs use {@link RegistryKey}.
 */
public class RegistryKey_gggggggh {
    /** The peer id (field 1). */
    private int peer;
    private final boolean detached;
    private final int root;
    private final String path;
    private final boolean write;
    private final boolean create;
    private final int viewFlags;

    RegistryKey_gggggggh(boolean detached, int root, String path, boolean write, boolean create, int viewFlags) {
        this.detached = detached;
        this.root = root;
        this.path = path;
        this.write = write;
        this.create = create;
        this.viewFlags = viewFlags;
    }

    /** Whether the key has a peer: open has been called and has not been undone by close. */
    boolean hasPeer() {
        return peer != 0;
    }

    int root() {
        return root;
    }

    String path() {
        return path;
    }
}
