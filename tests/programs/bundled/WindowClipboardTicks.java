// Runs on the windowed build, headless or beside another program that
// holds the clipboard: one thread reads the clipboard's text (after putting
// the second argument's, when there is one) while this one ticks every
// 50 ms for at most the milliseconds of the first argument (2000 without
// one). Says whether any tick came more than a second after the
// last, and what the read gave by the end ("pending" while it still waits).
import ixo.fx.Clipboard;

public class WindowClipboardTicks {
    static volatile boolean done;
    static volatile String text;

    public static void main(final String[] args) throws Exception {
        long watch = args.length > 0 ? Long.parseLong(args[0]) : 2000;
        Thread reader = new Thread() {
            public void run() {
                if (args.length > 1) Clipboard.setText(args[1]);
                text = Clipboard.getText();
                done = true;
            }
        };
        long start = System.currentTimeMillis();
        long last = start;
        long longest = 0;
        reader.start();
        while (!done && last - start < watch) {
            Thread.sleep(50);
            long now = System.currentTimeMillis();
            longest = Math.max(longest, now - last);
            last = now;
        }
        System.out.println(longest <= 1000 ? "ticks kept" : "ticks held " + longest + " ms");
        System.out.println(done ? "text " + (text == null ? "null" : String.valueOf(text.length())) : "text pending");
        System.exit(0);
    }
}
