// The clipboard's side of bench/clipboard.sh, one mode a run:
//   get-text             the milliseconds Clipboard.getText took, and the
//                        length of the text
//   put-text LENGTH      puts LENGTH characters of text, says "ready" and
//                        keeps them on offer until its input ends
//   put-image W H        puts a W x H picture of noise, says whether it was
//                        taken and in how many milliseconds, and keeps it on
//                        offer until its input ends
//   get-image W H        the milliseconds Clipboard.getImage took, and
//                        whether the picture is the noise put-image puts
import ixo.fx.Clipboard;

public class ClipboardBench {
    static int next(int x) {
        x ^= x << 13;
        x ^= x >>> 17;
        return x ^ (x << 5);
    }

    static void holdUntilInputEnds() throws Exception {
        System.out.flush();
        while (System.in.read() >= 0) {
        }
    }

    public static void main(String[] args) throws Exception {
        String mode = args[0];
        if (mode.equals("get-text")) {
            long start = System.currentTimeMillis();
            String text = Clipboard.getText();
            long took = System.currentTimeMillis() - start;
            System.out.println(took + " ms, " + (text == null ? "no text" : text.length() + " characters"));
        } else if (mode.equals("put-text")) {
            char[] text = new char[Integer.parseInt(args[1])];
            for (int i = 0; i < text.length; i++) text[i] = (char) ('a' + i % 26);
            System.out.println(Clipboard.setText(new String(text)) ? "ready" : "refused");
            holdUntilInputEnds();
        } else {
            int width = Integer.parseInt(args[1]);
            int height = Integer.parseInt(args[2]);
            int count = width * height;
            if (mode.equals("put-image")) {
                int[] pixels = new int[count];
                int x = 7;
                for (int i = 0; i < count; i++) pixels[i] = x = next(x);
                long start = System.currentTimeMillis();
                boolean put = Clipboard.setImage(width, height, pixels);
                System.out.println((put ? "put" : "refused") + " in " + (System.currentTimeMillis() - start) + " ms");
                pixels = null;
                holdUntilInputEnds();
            } else {
                long start = System.currentTimeMillis();
                int[] image = Clipboard.getImage();
                long took = System.currentTimeMillis() - start;
                String verdict = image == null ? "no picture" : image[0] != width || image[1] != height ? "another size" : "whole";
                for (int i = 0, x = 7; image != null && verdict.equals("whole") && i < count; i++) {
                    x = next(x);
                    if (image[i + 2] != x) verdict = "differs at " + i;
                }
                System.out.println(took + " ms, " + verdict);
            }
        }
    }
}
