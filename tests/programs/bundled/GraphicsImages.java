// Images: types and properties, alpha with and without an alpha plane,
// device and grey palette images (nearest colours), refused sizes, drawing
// a translucent image, the display's colours, and a graphics context
// shared through a wrapper that outlives the Graphics it came from.
import ixo.fx.Color;
import ixo.fx.Graphics;
import ixo.fx.Image;
import ixo.fx.Pen;
import ixo.sys.Wrapper;

public class GraphicsImages {
    static String hex(int value) {
        return Integer.toHexString(value);
    }

    static void describe(String what, Image image) {
        System.out.println(what + ": type " + image.type() + ", scan lines of " + image.scanLineType() + " x "
            + image.scanLineLength() + ", colour table " + image.colorTable(new int[256]));
    }

    static void roundTrip(String what, Image image, int written) {
        image.setPixel(1, 1, written);
        System.out.println(what + ": " + hex(written) + " reads " + hex(image.getPixel(1, 1)));
    }

    // The field of that name in the object's class or its nearest superclass
    // that declares it.
    static int intField(Object object, String name) throws Exception {
        for (Class<?> type = object.getClass(); ; type = type.getSuperclass()) {
            try {
                java.lang.reflect.Field field = type.getDeclaredField(name);
                field.setAccessible(true);
                return field.getInt(object);
            } catch (NoSuchFieldException e) {
                if (type.getSuperclass() == null) {
                    throw e;
                }
            }
        }
    }

    static Wrapper wrapped(int id) {
        Wrapper wrapper = new Wrapper();
        wrapper.type = 'I';
        wrapper.longValue = id;
        return wrapper;
    }

    public static void main(String[] args) throws Exception {
        describe("rgb 4 x 3", new Image(4, 3, Image.RGB));
        describe("argb 4 x 3", new Image(4, 3, Image.ARGB));
        describe("grey 8-bit", new Image(4, 3, Image.GREY_8));
        roundTrip("rgb", new Image(4, 3, Image.RGB), 0x80123456);
        roundTrip("argb", new Image(4, 3, Image.ARGB), 0x80123456);
        roundTrip("device", new Image(4, 3, Image.DEVICE), 0x40a0b0c0);
        roundTrip("grey 8-bit", new Image(4, 3, Image.GREY_8), 0xff7f8181);
        roundTrip("grey 4-bit", new Image(4, 3, Image.GREY_4), 0xff121212);
        roundTrip("grey 1-bit", new Image(4, 3, Image.GREY_1), 0xff909090);
        roundTrip("grey 1-bit", new Image(4, 3, Image.GREY_1), 0xff303030);

        int[] sizes = {0, 5, 5, 0, -1, 4, 70000, 70000, 8193, 8192};
        for (int i = 0; i < sizes.length; i += 2) {
            Image refused = new Image(sizes[i], sizes[i + 1], Image.ARGB);
            System.out.println(sizes[i] + " x " + sizes[i + 1] + ": type " + refused.type() + ", pixel "
                + hex(refused.getPixel(0, 0)));
        }
        try {
            new Graphics(new Image(0, 0, Image.RGB));
        } catch (IllegalArgumentException e) {
            System.out.println("graphics on a refused image: " + e.getMessage());
        }
        try {
            new Image(4, 3, Image.RGB).getPixels(new int[11], 0, 0, 0, 4, 3, 4);
        } catch (ArrayIndexOutOfBoundsException e) {
            System.out.println("12 pixels into 11: " + e.getClass().getName());
        }

        Image canvas = new Image(8, 8, Image.RGB);
        Graphics g = new Graphics(canvas);
        g.setBrush(null);
        g.fillRect(0, 0, 8, 8);
        Image translucent = new Image(2, 1, Image.ARGB);
        translucent.setPixels(new int[] {0x80ff0000, 0x00000000}, 0, 0, 0, 2, 1, 2);
        g.drawImage(translucent, 3, 3);
        System.out.println("translucent red over white " + hex(canvas.getPixel(3, 3)) + ", clear pixel "
            + hex(canvas.getPixel(4, 3)));
        Image opaque = new Image(2, 2, Image.RGB);
        opaque.setPixels(new int[] {0xff010203, 0xff040506, 0xff070809, 0xff0a0b0c}, 0, 0, 0, 2, 2, 2);
        g.drawImage(opaque, 6, 6);
        System.out.println("opaque image " + hex(canvas.getPixel(6, 6)) + " " + hex(canvas.getPixel(7, 7)));
        System.out.println("map ff123456 " + hex(g.mapColor(0xff123456)) + ", map 12345678 "
            + hex(g.mapColor(0x12345678)));

        // A second Graphics over the first one's context by its id: each
        // holds the context, so it draws after the first is gone.
        Graphics second = new Graphics(wrapped(intField(g, "context")));
        g = null;
        System.gc();
        System.gc();
        second.setPen(new Pen(new Color(0, 0, 255), 1));
        second.drawLine(0, 0, 2, 0);
        System.out.println("drawn through the second holder " + hex(canvas.getPixel(2, 0)));
        // An id of another kind names no context: nothing is drawn.
        Graphics stray = new Graphics(wrapped(intField(canvas, "peer")));
        stray.drawLine(0, 1, 2, 1);
        System.out.println("drawn through an image's id " + hex(canvas.getPixel(1, 1)));
    }
}
