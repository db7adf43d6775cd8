// Fonts and text: a font's cell height is its size, widths add up, a
// mnemonic is not measured, positions follow tabs, the checks of the
// measuring natives, the font list and the system fonts, and text drawn
// into an image stays inside its measured box.
import ixo.fx.Font;
import ixo.fx.FontMetrics;
import ixo.fx.Graphics;
import ixo.fx.Image;
import ixo.sys.Wrapper;

public class GraphicsText {
    static void check(String what, Runnable action) {
        try {
            action.run();
            System.out.println(what + ": no exception");
        } catch (RuntimeException e) {
            System.out.println(what + ": " + e.getClass().getName()
                + (e.getMessage() != null ? " " + e.getMessage() : ""));
        }
    }

    public static void main(String[] args) throws Exception {
        Font font = new Font("DejaVu Sans", 0, 16);
        final FontMetrics metrics = new FontMetrics(font);
        System.out.println("cell height " + metrics.height() + ", ascent above descent "
            + (metrics.ascent > metrics.descent) + ", widths not additive " + metrics.notAdditive);
        int a = metrics.charWidth('a');
        int b = metrics.charWidth('b');
        System.out.println("width of ab is a + b: " + (metrics.stringWidth("ab") == a + b));
        char[] marked = {'a', 'b', 'S', 0};
        System.out.println("mnemonic not measured: " + (metrics.charsWidth(marked, 0, 4) == a + b));
        int[] positions = new int[3];
        metrics.positions("a\tb", positions, 8);
        int tab = (a / 8 + 1) * 8;
        System.out.println("positions a, tab, b: " + (positions[0] == a) + " " + (positions[1] == tab) + " "
            + (positions[2] == tab + b));
        System.out.println("bold is wider: " + (new FontMetrics(new Font("DEJAVU SANS", Font.BOLD, 16))
            .stringWidth("mmmm") > metrics.stringWidth("mmmm")));

        check("tab width 0", new Runnable() {
            public void run() {
                metrics.positions("a\tb", new int[3], 0);
            }
        });
        check("positions of 3 into 2", new Runnable() {
            public void run() {
                metrics.positions("abc", new int[2], 8);
            }
        });
        check("chars 2 to 7 of 3", new Runnable() {
            public void run() {
                metrics.charsWidth(new char[3], 2, 5);
            }
        });
        check("width of null", new Runnable() {
            public void run() {
                metrics.stringWidth(null);
            }
        });

        String[] families = Font.families();
        boolean dejaVu = false;
        boolean at = false;
        for (int i = 0; i < families.length; i++) {
            dejaVu |= families[i].equals("DejaVu Sans");
            at |= families[i].startsWith("@");
        }
        System.out.println("families hold DejaVu Sans " + dejaVu + ", names with @ " + at);
        System.out.println("system font " + Font.system(Font.SYSTEM));
        System.out.println("gui font " + Font.system(Font.DEFAULT_GUI));
        System.out.println("fixed font " + Font.system(Font.FIXED));
        System.out.println("font of kind 4 " + Font.system(4));

        Image image = new Image(60, 30, Image.RGB);
        final Graphics g = new Graphics(image);
        g.setBrush(null);
        g.fillRect(0, 0, 60, 30);
        g.setFont(font);
        g.drawString("ab", 5, 4);
        int width = metrics.stringWidth("ab");
        boolean inside = false;
        boolean outside = false;
        for (int y = 0; y < 30; y++) {
            for (int x = 0; x < 60; x++) {
                boolean ink = image.getPixel(x, y) != 0xffffffff;
                boolean inBox = x >= 5 && x < 5 + width && y >= 4 && y < 4 + metrics.height();
                inside |= ink && inBox;
                outside |= ink && !inBox;
            }
        }
        System.out.println("ink inside the box " + inside + ", outside " + outside);
        check("drawing chars 2 to 7 of 3", new Runnable() {
            public void run() {
                g.drawChars(new char[3], 2, 5, 0, 0);
            }
        });

        System.out.println("cell height on the first window's device "
            + new FontMetrics((Object) null, font).height());
        java.lang.reflect.Field context = Graphics.class.getDeclaredField("context");
        context.setAccessible(true);
        Wrapper wrapper = new Wrapper();
        wrapper.type = 'I';
        wrapper.longValue = context.getInt(g);
        System.out.println("cell height on an image's context " + new FontMetrics(wrapper, font).height());
    }
}
