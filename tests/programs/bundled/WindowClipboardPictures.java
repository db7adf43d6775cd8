// Pictures of noise on the clipboard. Without arguments (headless), within
// one program: a picture one pixel wide and taller than a bitmap may be
// goes on the clipboard and comes back whole. With arguments, as one of two
// programs on a display: "put WIDTH HEIGHT SEED" puts the picture of the
// seed, says whether it was taken and keeps it on offer until its input
// ends; "get WIDTH HEIGHT SEED" says which kinds the clipboard holds and
// whether its picture is the seed's picture whole.
import ixo.fx.Clipboard;

public class WindowClipboardPictures {
    // One step of a xorshift generator: the pixels, alpha included, are
    // noise that no encoding shrinks.
    static int next(int x) {
        x ^= x << 13;
        x ^= x >>> 17;
        return x ^ (x << 5);
    }

    static int[] noise(int count, int seed) {
        int[] pixels = new int[count];
        int x = seed;
        for (int i = 0; i < count; i++) pixels[i] = x = next(x);
        return pixels;
    }

    // "whole", or how the image differs from the seed's picture.
    static String compare(int[] image, int width, int height, int seed) {
        if (image == null) return "null";
        if (image[0] != width || image[1] != height) return "size " + image[0] + " x " + image[1];
        int x = seed;
        for (int i = 0; i < width * height; i++) {
            x = next(x);
            if (image[i + 2] != x) return "differs at " + i;
        }
        return "whole";
    }

    public static void main(String[] args) throws Exception {
        if (args.length == 0) {
            System.out.println("put " + Clipboard.setImage(1, 40000, noise(40000, 5)));
            System.out.println("back " + compare(Clipboard.getImage(), 1, 40000, 5));
            return;
        }
        int width = Integer.parseInt(args[1]);
        int height = Integer.parseInt(args[2]);
        int seed = Integer.parseInt(args[3]);
        if (args[0].equals("put")) {
            boolean put = Clipboard.setImage(width, height, noise(width * height, seed));
            System.out.println("put " + put);
            System.out.flush();
            while (System.in.read() >= 0) {
            }
        } else {
            System.out.println("formats " + Clipboard.formats());
            System.out.println("got " + compare(Clipboard.getImage(), width, height, seed));
        }
    }
}
