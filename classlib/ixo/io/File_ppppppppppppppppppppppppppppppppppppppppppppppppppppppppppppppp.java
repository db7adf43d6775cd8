package ixo.io;

/**
 * The natives of the machine's file operations, used by java.io.File
 * through the one instance FILES: the receiver plays no part in them. The
 * class name is the one whose hash the natives' keys carry.
 */
public final class File_ppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppp {
    public static final File_ppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppp FILES =
        new File_ppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppp();

    private File_ppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppp() {
    }
}
