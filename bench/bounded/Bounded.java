// The drawing and decoding calls that a careless or hostile program can make
// expensive: each case runs once and prints its name and time. The cases
// touch almost no pixels, so a machine that bounds its work by what can be
// seen or stored finishes each in a moment; the rest touch every pixel they
// name once, so they run at the speed of memory.
//   Bounded <case> [directory of bounded.sh's files]
import ixo.fx.Brush;
import ixo.fx.Color;
import ixo.fx.Font;
import ixo.fx.Graphics;
import ixo.fx.Image;
import ixo.fx.ImageDecoder;
import ixo.fx.Picture;
import ixo.fx.PixelBuffer;
import ixo.fx.Pixels_NO;
import ixo.fx.Rect;
import ixo.fx.Transform;
import ixo.fx.gui.Window;
import ixo.fx.gui.WindowEvent;

public class Bounded {
    static Graphics smallImage() {
        Graphics g = new Graphics(new Image(16, 16, Image.RGB));
        g.setBrush(new Brush(new Color(255, 0, 0)));
        return g;
    }

    static byte[] readFile(String path) throws Exception {
        java.io.FileInputStream in = new java.io.FileInputStream(path);
        byte[] file = new byte[in.available()];
        in.read(file);
        in.close();
        return file;
    }

    /** The palette picture of bounded.sh, 3000 x 3000, index 0 transparent. */
    static Picture maskedPicture(String directory) throws Exception {
        return new Picture(ImageDecoder.open(readFile(directory + "/masked.png")));
    }

    static long started;

    /** Starts the clock: what comes before is set-up, not timed. */
    static void startClock() {
        started = System.currentTimeMillis();
    }

    static void run(String name, String argument) throws Exception {
        switch (name) {
            case "fill": {
                // A tall rectangle below a 16 x 16 image.
                smallImage().fillRect(0, 100, 10, 2000000000);
                break;
            }
            case "frame": {
                // Its outline, left and right sides running past the image.
                smallImage().drawRect(0, -1000000000, 10, 2000000000);
                break;
            }
            case "edge": {
                smallImage().edge(new Rect(0, -1000000000, 10, 2000000000), 0x000f0005, false, null, null);
                break;
            }
            case "text": {
                // 20,000 large characters drawn left of the image.
                Graphics g = smallImage();
                g.setFont(new Font("DejaVu Sans", 0, 200));
                char[] text = new char[20000];
                for (int i = 0; i < text.length; i++) text[i] = (char) 0x57;
                g.drawChars(text, 0, text.length, -100000000, 100);
                break;
            }
            case "marks": {
                // A million combining accents, whose pen never advances,
                // in a 200-point font on a 200 x 200 image.
                Graphics g = new Graphics(new Image(200, 200, Image.RGB));
                g.setFont(new Font("DejaVu Sans", 0, 200));
                char[] text = new char[1000000];
                for (int i = 0; i < text.length; i++) text[i] = (char) 0x301;
                g.drawString(new String(text), 0, 150);
                break;
            }
            case "tiny": {
                // A million letters shrunk a million times by the transform.
                Graphics g = new Graphics(new Image(200, 200, Image.RGB));
                g.setFont(new Font("DejaVu Sans", 0, 200));
                g.transform(Graphics.SET, new Transform(), 1e-6, 0, 0, 1e-6, 0, 0);
                char[] text = new char[1000000];
                for (int i = 0; i < text.length; i++) text[i] = (char) ('a' + i % 26);
                g.drawString(new String(text), 100, 100);
                break;
            }
            case "squashed":
            case "squashed100k": {
                // Letters cycling through U+0041-U+04FE squashed a million
                // times across only: each covers pixels while the pen moves
                // by a fraction of a pixel a glyph.
                Graphics g = new Graphics(new Image(200, 200, Image.RGB));
                g.setFont(new Font("DejaVu Sans", 0, 200));
                g.transform(Graphics.SET, new Transform(), 1e-6, 0, 0, 1, 0, 0);
                char[] text = new char[name.equals("squashed") ? 1000000 : 100000];
                for (int i = 0; i < text.length; i++) text[i] = (char) (0x41 + i % 962);
                g.drawString(new String(text), 100, 0);
                break;
            }
            case "scale": {
                // A 4-word buffer that claims a width of 2^26.
                PixelBuffer source = new PixelBuffer(2, 2);
                PixelBuffer destination = new PixelBuffer(new int[4], 1 << 26, 1);
                System.out.println("scaled: " + Pixels_NO.copy(source, 1 << 26, 1, destination, 0, 0, 0));
                break;
            }
            case "buffer": {
                // Four words that claim 2^30 x 2^30 pixels, drawn into 16 x 16.
                PixelBuffer claim = new PixelBuffer(new int[4], 1 << 30, 1 << 30);
                new PixelBuffer(16, 16).draw(claim, 0, 0, PixelBuffer.COPY, null);
                break;
            }
            case "jpeg": {
                // A JPEG whose header claims 65500 x 65500: the picture is
                // refused as too large.
                new Picture(ImageDecoder.open(readFile(argument + "/huge.jpg")));
                break;
            }
            case "fill8192": {
                // A whole 8192 x 8192 image filled, after a first fill
                // has brought its pages in.
                Graphics g = new Graphics(new Image(8192, 8192, Image.DEVICE));
                g.setBrush(new Brush(new Color(0, 128, 255)));
                g.fillRect(0, 0, 8192, 8192);
                g.setBrush(new Brush(new Color(255, 128, 0)));
                startClock();
                g.fillRect(0, 0, 8192, 8192);
                break;
            }
            case "masked": {
                // The masked picture drawn whole onto an image its size.
                Picture picture = maskedPicture(argument);
                Graphics g = new Graphics(new Image(3000, 3000, Image.DEVICE));
                startClock();
                g.drawPicture(picture, 0, 0);
                break;
            }
            case "corner": {
                // 100 x 100 of the masked picture: drawn at (-1000, -1000)
                // onto a 100 x 100 image.
                Picture picture = maskedPicture(argument);
                Graphics g = new Graphics(new Image(100, 100, Image.DEVICE));
                startClock();
                g.drawPicture(picture, -1000, -1000);
                break;
            }
            case "alpha": {
                // A 2048 x 2048 picture of partly transparent pixels onto a
                // 100 x 100 image.
                PixelBuffer pixels = new PixelBuffer(2048, 2048);
                for (int i = 0; i < pixels.buffer.length; i++) pixels.buffer[i] = 0x80000000 | i;
                Picture picture = new Picture(pixels);
                Graphics g = new Graphics(new Image(100, 100, Image.DEVICE));
                startClock();
                g.drawPicture(picture, -1000, -1000);
                break;
            }
            case "shrink": {
                // A 200 x 100 window made 30000 x 30000 (8192 x 8192), then,
                // while its paint fills that white, 200 x 100 again: the
                // time that last call takes.
                Window window = new Window();
                if (!window.isSupported()) {
                    System.out.println("shrink: needs the windowed build");
                    System.exit(2);
                }
                window.open("Bounded", 300, 300, 200, 100);
                waitForPaint(window);
                window.move(100, 100, 30000, 30000);
                Thread.sleep(50);
                startClock();
                window.move(300, 300, 200, 100);
                break;
            }
            default:
                System.out.println("unknown case " + name);
                System.exit(2);
        }
    }

    /** Reads the window's events until a paint (at most 10 s). */
    static void waitForPaint(Window window) {
        long end = System.currentTimeMillis() + 10000;
        while (System.currentTimeMillis() < end) {
            WindowEvent event = window.nextEvent(100);
            if (event != null && event.rawEventType == WindowEvent.PAINT) return;
        }
    }

    public static void main(String[] args) throws Exception {
        startClock();
        run(args[0], args.length > 1 ? args[1] : null);
        System.out.println(args[0] + ": " + (System.currentTimeMillis() - started) + " ms");
        System.exit(0);
    }
}
