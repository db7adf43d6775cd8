// Runs on the windowed build (headless): draws on a window after its first
// paint and reads the window's pixels back by copying them into an image:
// the line (0, 0)-(5, 0) sets (5, 0) and not (6, 0), a filled rectangle of
// 10 covers 10 pixels. Measures a font on the first window's device and
// makes an image of the window's device format.
import ixo.fx.Brush;
import ixo.fx.Color;
import ixo.fx.Font;
import ixo.fx.FontMetrics;
import ixo.fx.Graphics;
import ixo.fx.Image;
import ixo.fx.gui.Window;
import ixo.fx.gui.WindowEvent;

public class WindowGraphics {
    public static void main(String[] args) {
        Window window = new Window();
        window.open("Drawing", 10, 10, 200, 150);
        WindowEvent event = window.nextEvent(5000);
        while (event != null && event.rawEventType != WindowEvent.PAINT) {
            event = window.nextEvent(5000);
        }
        System.out.println("painted " + (event != null));
        Graphics g = window.graphics();
        g.setBrush(null);
        g.fillRect(0, 0, 40, 40);
        g.drawLine(0, 0, 5, 0);
        g.setBrush(new Brush(new Color(255, 0, 0)));
        g.fillRect(10, 10, 10, 10);

        Image copy = new Image(40, 40, Image.RGB);
        new Graphics(copy).copyFrom(g, 0, 0, 40, 40, 0, 0);
        int[][] points = {{5, 0}, {6, 0}, {10, 10}, {19, 19}, {20, 19}, {19, 20}};
        for (int i = 0; i < points.length; i++) {
            System.out.println("(" + points[i][0] + ", " + points[i][1] + ") "
                + Integer.toHexString(copy.getPixel(points[i][0], points[i][1])));
        }
        System.out.println("cell height on the window " + new FontMetrics((Object) null, new Font("DejaVu Sans", 0, 16))
            .height());
        Image device = window.createImage(4, 4);
        device.setPixel(3, 3, 0xff102030);
        System.out.println("window format image: type " + device.type() + ", pixel "
            + Integer.toHexString(device.getPixel(3, 3)));
        window.close();
    }
}
