// Draws into a 32 x 16 image and prints the pixels that the drawing rules
// fix: the line's last point, rectangle and ellipse extents, polylines
// from one array of pairs, the raster modes over a known background,
// clipping with translation and its round trip, a quarter turn, and the
// range check of drawn pixels.
import ixo.fx.Brush;
import ixo.fx.Color;
import ixo.fx.Graphics;
import ixo.fx.Image;
import ixo.fx.Pen;
import ixo.fx.Rect;
import ixo.fx.Transform;

public class GraphicsShapes {
    static final int WHITE = 0xffffffff;
    static Image image;
    static Graphics g;

    static String row(int y) {
        StringBuilder text = new StringBuilder();
        for (int x = 0; x < 32; x++) {
            text.append(image.getPixel(x, y) == WHITE ? '.' : '#');
        }
        return text.toString();
    }

    static void rows(String what, int first, int last) {
        System.out.println(what);
        for (int y = first; y <= last; y++) {
            System.out.println("  " + y + (y < 10 ? "  " : " ") + row(y));
        }
    }

    static void pixel(String what, int x, int y) {
        System.out.println(what + " (" + x + ", " + y + ") " + Integer.toHexString(image.getPixel(x, y)));
    }

    static void clear() {
        g.reset();
        g.setBrush(null);
        g.fillRect(0, 0, 32, 16);
    }

    public static void main(String[] args) {
        image = new Image(32, 16, Image.RGB);
        g = new Graphics(image);
        clear();
        g.drawLine(0, 0, 5, 0);
        g.drawLine(8, 0, 8, 3);
        rows("line (0, 0)-(5, 0) and (8, 0)-(8, 3)", 0, 4);

        clear();
        g.drawRect(2, 1, 10, 4);
        g.setBrush(new Brush(new Color(255, 0, 0)));
        g.fillRect(16, 1, 10, 4);
        rows("outlined and filled rectangles of 10 x 4", 0, 5);
        pixel("fill", 25, 4);

        clear();
        g.setBrush(new Brush(new Color(0, 0, 255)));
        g.ellipse(1, 1, 12, 12, true, true);
        String middle = row(6);
        System.out.println("ellipse of 12 at 1: row 6 from " + middle.indexOf('#') + " to " + middle.lastIndexOf('#')
            + ", rows 0 and 12 empty: " + (row(0).indexOf('#') < 0 && row(12).indexOf('#') < 0));
        pixel("ellipse inside", 6, 6);

        clear();
        int[] pairs = {1, 1, 6, 1, 6, 4};
        g.polyline(pairs, null, 3);
        int[] xs = {10, 13, 10, 11};
        int[] ys = {1, 1, 3, 3};
        g.segments(xs, ys, 4);
        rows("polyline of pairs and two segments", 0, 5);
        g.setBrush(new Brush(new Color(0, 255, 0)));
        g.polygon(new int[] {20, 28, 20}, new int[] {0, 0, 8}, 3, true, false);
        pixel("triangle", 21, 1);
        pixel("beside the triangle", 27, 7);

        int[] modes = {Graphics.COPY, Graphics.MERGE, Graphics.MASK, Graphics.NOT_XOR, 7};
        int[] background = new int[32];
        for (int i = 0; i < modes.length; i++) {
            g.reset();
            for (int x = 0; x < 32; x++) {
                background[x] = 0xff300ff0;
            }
            image.setPixels(background, 0, 0, 0, 32, 1, 32);
            g.setPen(new Pen(new Color(0x0f, 0x0f, 0x00), 1));
            g.setDrawMode(modes[i]);
            g.drawLine(0, 0, 3, 0);
            pixel("mode " + modes[i] + " on ff300ff0", 1, 0);
        }
        g.setDrawMode(Graphics.COPY);
        g.setPen(null);

        clear();
        g.translate(5, 2);
        System.out.println("clip before " + g.getClip());
        g.setClip(1, 1, 4, 3);
        System.out.println("clip " + g.getClip());
        g.setBrush(new Brush(new Color(0, 0, 0)));
        g.fillRect(-5, -2, 30, 30);
        rows("fill clipped to (1, 1, 4 x 3) translated by (5, 2)", 2, 6);
        g.translate(-5, -2);
        System.out.println("clip after moving back " + g.getClip());
        g.clearClip();
        System.out.println("clip cleared " + g.getClip());

        clear();
        System.out.println("can transform " + g.canTransform());
        Transform saved = new Transform();
        g.translate(10, 0);
        g.transform(Graphics.COMPOSE, saved, 0, 1, -1, 0, 0, 0);
        g.setBrush(new Brush(new Color(0, 0, 0)));
        g.fillRect(2, 1, 4, 2);
        g.transform(Graphics.RESTORE, saved, 0, 0, 0, 0, 0, 0);
        g.fillRect(10, 10, 2, 2);
        pixel("turned", 8, 3);
        pixel("turned", 7, 4);
        pixel("not turned", 3, 1);
        pixel("restored translation", 21, 11);

        clear();
        int[] pixels = new int[22];
        for (int i = 0; i < pixels.length; i++) {
            pixels[i] = 0xff000000 | i;
        }
        try {
            g.drawPixels(new int[21], 10, 0, 0, 4, 3, 4, false);
        } catch (ArrayIndexOutOfBoundsException e) {
            System.out.println("21 elements: " + e.getClass().getName());
        }
        g.drawPixels(pixels, 10, 1, 1, 4, 3, 4, false);
        pixel("pixels", 1, 1);
        pixel("pixels", 4, 3);
        g.drawPixels(new int[] {0x80ff0000}, 0, 0, 0, 1, 1, 0, true);
        pixel("blended over white", 0, 0);
    }
}
