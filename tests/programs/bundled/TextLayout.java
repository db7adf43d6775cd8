// Lines broken by a font's widths (spaces, tabs, newlines, the width
// limit, fixed and measured character widths), the widest of a chain of
// lines, and seeking along a chain of text pieces; chains that come round
// again end, and bad ranges, tab widths and fonts are refused.
import ixo.fx.Font;
import ixo.fx.FontMetrics;
import ixo.fx.TextCursor_eeeeeffffff;
import ixo.fx.TextLayout_ZZZZb;

public class TextLayout {
    static final FontMetrics METRICS = new FontMetrics(new Font("DejaVu Sans", 0, 16));

    static void outside(String what, Runnable action) {
        try {
            action.run();
            System.out.println(what + ": no exception");
        } catch (RuntimeException e) {
            System.out.println(what + ": " + e.getClass().getName());
        }
    }

    static void line(String what, String text, int limit, boolean wrap, int tabWidth) {
        TextLayout_ZZZZb layout = new TextLayout_ZZZZb(METRICS, tabWidth, 10);
        int taken = layout.layoutLine(text.toCharArray(), 0, text.length(), limit, wrap);
        System.out.println(what + ": taken " + taken + ", first word " + layout.firstWordWidth() + ", line "
            + layout.lineWidth() + ", total " + layout.totalWidth() + ", newline " + layout.endedAtNewline());
    }

    static void layouts() {
        System.out.println("space " + METRICS.charWidth(' '));
        line("no wrap", "ab cd", 0, false, 32);
        line("wrapped at the limit", "ab cd ef", 35, true, 32);
        line("newline", "ab\ncd", 100, true, 32);
        line("one long word", "abcdef", 20, true, 32);
        line("tab", "a\tb", 0, false, 32);

        TextLayout_ZZZZb measured = new TextLayout_ZZZZb(METRICS, 32, -1);
        char[] text = "abba".toCharArray();
        measured.layoutLine(text, 0, 4, 0, false);
        int first = measured.lineWidth();
        measured.layoutLine(text, 0, 4, 0, false);
        System.out.println("measured widths add up: " + (first == 2 * METRICS.charWidth('a') + 2 * METRICS.charWidth('b'))
            + ", again from the cache: " + (measured.lineWidth() == first));

        TextLayout_ZZZZb layout = new TextLayout_ZZZZb(METRICS, 32, 10);
        TextLayout_ZZZZb.Line lines = layout.lines("one two three\nfour".toCharArray(), 60, true);
        for (TextLayout_ZZZZb.Line line = lines; line != null; line = line.next) {
            System.out.println("line at " + line.start + ", " + line.length + " chars, width " + line.width);
        }
        System.out.println("widest " + TextLayout_ZZZZb.maxWidth(lines) + ", kept " + layout.maxWidth()
            + ", none " + TextLayout_ZZZZb.maxWidth(null));
        TextLayout_ZZZZb.Line a = new TextLayout_ZZZZb.Line(0, 1, 5);
        TextLayout_ZZZZb.Line b = new TextLayout_ZZZZb.Line(1, 1, 9);
        a.next = b;
        b.next = a;
        System.out.println("widest of a ring " + TextLayout_ZZZZb.maxWidth(a));

        outside("zero tab width", new Runnable() {
            public void run() {
                new TextLayout_ZZZZb(METRICS, 0, 10).layoutLine("a\tb".toCharArray(), 0, 3, 0, false);
            }
        });
        outside("range past the text", new Runnable() {
            public void run() {
                new TextLayout_ZZZZb(METRICS, 32, 10).layoutLine("abc".toCharArray(), 1, 3, 0, false);
            }
        });
        outside("no font", new Runnable() {
            public void run() {
                new TextLayout_ZZZZb(null, 32, 10).layoutLine("abc".toCharArray(), 0, 3, 0, false);
            }
        });
    }

    static String seek(TextCursor_eeeeeffffff cursor, int offset) {
        boolean found = cursor.seek(offset);
        return offset + ": " + found + " at piece " + cursor.index() + " from " + cursor.start();
    }

    static void pieces() {
        TextCursor_eeeeeffffff.Piece first = new TextCursor_eeeeeffffff.Piece("abc".toCharArray(), true);
        TextCursor_eeeeeffffff.Piece second = new TextCursor_eeeeeffffff.Piece("de".toCharArray(), false);
        TextCursor_eeeeeffffff.Piece empty = new TextCursor_eeeeeffffff.Piece(new char[0], false);
        TextCursor_eeeeeffffff.Piece last = new TextCursor_eeeeeffffff.Piece("fgh".toCharArray(), false);
        first.next = second;
        second.next = empty;
        empty.next = last;
        TextCursor_eeeeeffffff cursor = new TextCursor_eeeeeffffff(first);
        System.out.println("seek " + seek(cursor, 3));
        System.out.println("seek " + seek(cursor, 4));
        System.out.println("seek " + seek(cursor, 7));
        System.out.println("seek back " + seek(cursor, 2));
        System.out.println("seek past the end " + seek(cursor, 9));
        last.next = first;
        System.out.println("seek round a ring " + seek(new TextCursor_eeeeeffffff(first), 100));
        second.next = first;
        System.out.println("seek into a second lap " + seek(new TextCursor_eeeeeffffff(first), 7));
    }

    public static void main(String[] args) {
        layouts();
        pieces();
    }
}
