import ixo.fx.Brush;
import ixo.fx.Color;
import ixo.fx.Font;
import ixo.fx.Graphics;
import ixo.fx.Image;
import ixo.fx.Pen;
import ixo.fx.Rect;
import ixo.fx.gui.Window;
import ixo.fx.gui.WindowEvent;

/**
 * The sample application: what the machine runs when it is started without
 * a main class. The windowed build opens a window and draws a scene in it
 * (shapes, text, an image and a translucent cloud) until the window is
 * closed; the console build (which opens windows as well) shows green
 * threads handing work through a monitor and prints what they computed.
 */
public class StartIxo {
    private static final int WORKERS = 3;
    private static final int NUMBERS = 200000;

    private int next = 1;
    private long total;
    private int finished;

    /** Hands out the next number, or 0 when all are taken. */
    private synchronized int take() {
        return next <= NUMBERS ? next++ : 0;
    }

    private synchronized void report(long sum) {
        total += sum;
        finished++;
        notifyAll();
    }

    private synchronized long waitForWorkers() throws InterruptedException {
        while (finished < WORKERS) {
            wait();
        }
        return total;
    }

    public static void main(String[] args) throws InterruptedException {
        Window window = new Window();
        if (window.isSupported() && !consoleBuild()) {
            showScene(window);
            return;
        }
        System.out.println("Ixo VM sample application");
        final StartIxo shared = new StartIxo();
        for (int i = 0; i < WORKERS; i++) {
            new Thread(new Runnable() {
                public void run() {
                    long sum = 0;
                    for (int n = shared.take(); n != 0; n = shared.take()) {
                        sum += (long) n * n;
                    }
                    shared.report(sum);
                }
            }, "worker-" + i).start();
        }
        long total = shared.waitForWorkers();
        System.out.println(WORKERS + " green threads summed the squares of 1.." + NUMBERS + ": " + total);
        StringBuilder text = new StringBuilder();
        for (int i = 0; i < args.length; i++) {
            text.append(i == 0 ? "" : " ").append(args[i]);
        }
        System.out.println("arguments: " + (args.length == 0 ? "(none)" : text.toString()));
    }

    /**
     * Whether the machine is the console deliverable, ixo. Both builds open
     * windows; the console build's sample prints instead, so that it ends on
     * its own where nobody is there to close a window.
     */
    private static boolean consoleBuild() {
        String path = System.getProperty("this.exe.path");
        if (path == null) {
            return false;
        }
        String name = path.substring(Math.max(path.lastIndexOf('/'), path.lastIndexOf('\\')) + 1);
        return name.equals("ixo") || name.equalsIgnoreCase("ixo.exe");
    }

    /**
     * Shows the window and draws the scene whenever the window asks to be
     * painted (a paint starts white), until the window is closed.
     */
    private static void showScene(Window window) {
        window.open("Ixo VM sample application", -1, -1, 360, 280, Window.FLAG_VISIBLE, 0);
        Graphics g = window.graphics();
        while (true) {
            WindowEvent event = window.nextEvent(-1);
            if (event == null || (event.rawEventType == WindowEvent.WINDOW && event.value == WindowEvent.CLOSE_REQUEST)) {
                window.close();
                return;
            }
            if (event.rawEventType == WindowEvent.PAINT) {
                Rect client = window.clientArea();
                drawScene(g, client.width, client.height);
            }
        }
    }

    private static void fill(Graphics g, int rgb, int x, int y, int width, int height) {
        g.setBrush(new Brush(new Color(rgb >> 16, (rgb >> 8) & 0xff, rgb & 0xff)));
        g.fillRect(x, y, width, height);
    }

    private static void drawScene(Graphics g, int width, int height) {
        fill(g, 0x87ceeb, 0, 0, width, height);
        fill(g, 0x228b22, 0, 160, width, height - 160);

        g.setPen(new Pen(new Color(255, 140, 0), 2));
        g.setBrush(new Brush(new Color(255, 215, 0)));
        g.ellipse(240, 20, 50, 50, true, true);

        g.setPen(new Pen(new Color(0, 0, 0), 1));
        g.setBrush(new Brush(new Color(160, 82, 45)));
        g.rect(40, 100, 80, 60, true, true);
        g.setBrush(new Brush(new Color(178, 34, 34)));
        g.polygon(new int[] {30, 80, 130}, new int[] {100, 60, 100}, 3, true, true);

        // A window pane of the house: an image made from its pixels.
        Image pane = new Image(20, 20, Image.RGB);
        int[] pixels = new int[400];
        for (int i = 0; i < pixels.length; i++) {
            boolean light = ((i % 20) / 10 + (i / 20) / 10) % 2 == 0;
            pixels[i] = light ? 0xffe0ffff : 0xff4682b4;
        }
        pane.setPixels(pixels, 0, 0, 0, 20, 20, 20);
        g.drawImage(pane, 70, 115);

        g.setPen(new Pen(new Color(139, 115, 85), Pen.SOLID | Pen.CAP_ROUND | Pen.JOIN_ROUND, 6, 0));
        g.polyline(new int[] {80, 160, 100, 190, 150, 230}, null, 3);

        int[] cloud = new int[60 * 20];
        for (int i = 0; i < cloud.length; i++) {
            cloud[i] = 0x80ffffff;
        }
        g.drawPixels(cloud, 0, 150, 30, 60, 20, 60, true);

        g.setPen(new Pen(new Color(255, 255, 255), 1));
        g.setFont(new Font("DejaVu Sans", Font.BOLD, 24));
        g.drawString("Ixo VM", 170, 180);
        g.setFont(new Font("DejaVu Sans", 0, 14));
        g.drawString("drawn by the machine", 170, 210);
    }
}
