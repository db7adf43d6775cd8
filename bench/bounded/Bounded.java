// The drawing and decoding calls that a careless or hostile program can make
// expensive: each case runs once and prints its name and time. The cases
// touch almost no pixels, so a machine that bounds its work by what can be
// seen or stored finishes each in a moment.
//   Bounded <case> [jpeg file]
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

public class Bounded {
    static Graphics smallImage() {
        Graphics g = new Graphics(new Image(16, 16, Image.RGB));
        g.setBrush(new Brush(new Color(255, 0, 0)));
        return g;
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
                java.io.FileInputStream in = new java.io.FileInputStream(argument);
                byte[] file = new byte[in.available()];
                in.read(file);
                in.close();
                new Picture(ImageDecoder.open(file));
                break;
            }
            default:
                System.out.println("unknown case " + name);
                System.exit(2);
        }
    }

    public static void main(String[] args) throws Exception {
        long start = System.currentTimeMillis();
        run(args[0], args.length > 1 ? args[1] : null);
        System.out.println(args[0] + ": " + (System.currentTimeMillis() - start) + " ms");
    }
}
