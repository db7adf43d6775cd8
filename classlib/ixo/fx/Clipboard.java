package ixo.fx;

/**
 * The system clipboard: text, images and file lists. Each call opens the
 * clipboard, does its work and closes it again; a call that cannot open it
 * (another program holds it) answers null or false. Only the windowed
 * machine has a clipboard: elsewhere every call raises
 * UnsupportedOperationException.
 */
public final class Clipboard {
    public static final int TEXT = 0x1;
    public static final int IMAGE = 0x2;
    public static final int FILES = 0x4;

    private static final int OPEN = 1 << 30;
    private static final int CLOSE = 1 << 29;
    private static final int EMPTY = 1 << 31;
    private static final int FORMATS = 1 << 28;

    private Clipboard() {
    }

    /** The kinds of data (TEXT, IMAGE, FILES) the clipboard holds. */
    public static int formats() {
        int clipboard = open();
        if (clipboard == 0) return 0;
        try {
            return Clip_rrrrr.control_eeeee(clipboard, FORMATS | TEXT | IMAGE | FILES);
        } finally {
            close(clipboard);
        }
    }

    /** Empties the clipboard; false when it could not be opened. */
    public static boolean clear() {
        int clipboard = open();
        if (clipboard == 0) return false;
        try {
            return Clip_rrrrr.control_eeeee(clipboard, EMPTY) != 0;
        } finally {
            close(clipboard);
        }
    }

    /** The clipboard's text (CR LF line ends as LF), or null. */
    public static String getText() {
        return (String) get(TEXT);
    }

    /** Puts the text in place of the clipboard's contents. */
    public static boolean setText(String text) {
        return set(TEXT, text);
    }

    /** The clipboard's image as {width, height, ARGB pixels...}, or null. */
    public static int[] getImage() {
        return (int[]) get(IMAGE);
    }

    /** Puts a width x height image of ARGB pixels, rows top first. */
    public static boolean setImage(int width, int height, int[] pixels) {
        if (pixels == null || width < 0 || height < 0 || (long) width * height > pixels.length
                || (long) width * height + 2 > Integer.MAX_VALUE) {
            return false;
        }
        int[] data = new int[width * height + 2];
        data[0] = width;
        data[1] = height;
        System.arraycopy(pixels, 0, data, 2, width * height);
        return set(IMAGE, data);
    }

    /** The names of the clipboard's files, or null without a file list. */
    public static String[] getFiles() {
        String joined = (String) get(FILES);
        if (joined == null) return null;
        int count = 0;
        for (int i = 0; i < joined.length(); i++) {
            if (joined.charAt(i) == '|') count++;
        }
        String[] names = new String[count];
        int start = 1;
        for (int i = 0; i < count; i++) {
            int end = joined.indexOf('|', start);
            if (end < 0) end = joined.length();
            names[i] = joined.substring(start, end);
            start = end + 1;
        }
        return names;
    }

    /** Puts the names as a file list. */
    public static boolean setFiles(String[] names) {
        return set(FILES, names);
    }

    private static int open() {
        return Clip_rrrrr.control_eeeee(0, OPEN);
    }

    private static void close(int clipboard) {
        Clip_rrrrr.control_eeeee(clipboard, CLOSE);
    }

    private static Object get(int kind) {
        int clipboard = open();
        if (clipboard == 0) return null;
        try {
            return Clip_rrrrr.clipboardData_nnn(clipboard, kind, null);
        } finally {
            close(clipboard);
        }
    }

    private static boolean set(int kind, Object data) {
        if (data == null) return false;
        int clipboard = open();
        if (clipboard == 0) return false;
        try {
            return Clip_rrrrr.clipboardData_nnn(clipboard, kind, data) != null;
        } finally {
            close(clipboard);
        }
    }
}
