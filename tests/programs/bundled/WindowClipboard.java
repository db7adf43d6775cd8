// Runs on the windowed build (headless): text, an image and a file list go
// to the clipboard and come back; CR LF comes back as LF while a lone CR
// stays; emptying leaves nothing.
import ixo.fx.Clipboard;

public class WindowClipboard {
    static String escaped(String text) {
        StringBuilder out = new StringBuilder();
        for (int i = 0; i < text.length(); i++) {
            char c = text.charAt(i);
            out.append(c == '\r' ? "\\r" : c == '\n' ? "\\n" : String.valueOf(c));
        }
        return out.toString();
    }

    public static void main(String[] args) {
        System.out.println("set text " + Clipboard.setText("one\r\ntwo\rthree\r\n\u00e9"));
        System.out.println("formats " + Clipboard.formats());
        System.out.println("text " + escaped(Clipboard.getText()));

        int[] pixels = {0xFF112233, 0x80FFFFFF, 0x00000000, 0xFF0000FF, 0x7F00FF00, 0xFFFF0000};
        System.out.println("set image " + Clipboard.setImage(2, 3, pixels));
        System.out.println("formats " + Clipboard.formats());
        int[] image = Clipboard.getImage();
        StringBuilder words = new StringBuilder();
        for (int i = 0; i < image.length; i++) words.append(' ').append(Integer.toHexString(image[i]));
        System.out.println("image" + words);
        System.out.println("text after image " + Clipboard.getText());

        System.out.println("set files " + Clipboard.setFiles(new String[] {"/tmp/a.txt", null, "/tmp/b c.txt"}));
        System.out.println("formats " + Clipboard.formats());
        String[] files = Clipboard.getFiles();
        System.out.println("files " + files.length + " [" + files[0] + "] [" + files[1] + "]");

        System.out.println("clear " + Clipboard.clear());
        System.out.println("formats " + Clipboard.formats());
        System.out.println("after clear " + Clipboard.getText() + " " + Clipboard.getImage() + " " + Clipboard.getFiles());
    }
}
