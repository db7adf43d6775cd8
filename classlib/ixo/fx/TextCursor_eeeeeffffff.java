package ixo.fx;

/**
 * A position along a chain of text pieces: the current piece, how many
 * pieces lie before it and the character offset it starts at. A piece is
 * as long as its text, plus one when it ends a line. The machine reads and
 * writes the fields by position.
 */
public final class TextCursor_eeeeeffffff {
    Piece piece;
    int index;
    int start;

    public TextCursor_eeeeeffffff(Piece first) {
        this.piece = first;
    }

    /**
     * Moves on to the piece holding the offset; false (the cursor
     * unmoved) when the offset lies before the current piece or past the
     * last.
     */
    public boolean seek(int offset) {
        return seekTextPiece_vvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvv(this, offset);
    }

    public Piece piece() {
        return piece;
    }

    public int index() {
        return index;
    }

    public int start() {
        return start;
    }

    /** A piece of text; the machine reads the fields by position. */
    public static final class Piece {
        public Piece next;
        byte flags;
        public char[] text;

        public Piece(char[] text, boolean lineEnd) {
            this.text = text;
            this.flags = (byte) (lineEnd ? 1 : 0);
        }
    }
}
