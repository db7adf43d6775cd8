// Compression through java.util.zip: Deflater and Inflater round trips at
// several levels, in the zlib wrapper and raw, with a preset dictionary and
// in small steps; gzip streams in memory, concatenated members, CRC-32;
// corrupt data, closed codecs and bad ranges.
import java.io.IOException;
import java.io.InputStream;
import java.io.OutputStream;
import java.util.zip.CRC32;
import java.util.zip.DataFormatException;
import java.util.zip.Deflater;
import java.util.zip.GZIPInputStream;
import java.util.zip.GZIPOutputStream;
import java.util.zip.Inflater;
import java.util.zip.InflaterInputStream;
import java.util.zip.DeflaterOutputStream;
import java.util.zip.ZipException;

public class Gzip {
    /** Collects what is written. */
    static class Sink extends OutputStream {
        byte[] bytes = new byte[64];
        int count;
        boolean closed;

        public void write(int b) {
            if (count == bytes.length) {
                byte[] bigger = new byte[count * 2];
                System.arraycopy(bytes, 0, bigger, 0, count);
                bytes = bigger;
            }
            bytes[count++] = (byte) b;
        }

        public void write(byte[] b, int off, int len) {
            for (int i = 0; i < len; i++) {
                write(b[off + i]);
            }
        }

        public void close() {
            closed = true;
        }

        byte[] toArray() {
            byte[] out = new byte[count];
            System.arraycopy(bytes, 0, out, 0, count);
            return out;
        }
    }

    /** Reads an array, at most `chunk` bytes a call. */
    static class Source extends InputStream {
        final byte[] bytes;
        final int chunk;
        int at;

        Source(byte[] bytes, int chunk) {
            this.bytes = bytes;
            this.chunk = chunk;
        }

        public int read() {
            return at < bytes.length ? bytes[at++] & 0xFF : -1;
        }

        public int read(byte[] b, int off, int len) {
            if (at >= bytes.length) {
                return -1;
            }
            int n = Math.min(Math.min(len, chunk), bytes.length - at);
            System.arraycopy(bytes, at, b, off, n);
            at += n;
            return n;
        }

        public int available() {
            return bytes.length - at;
        }
    }

    static byte[] text(int lines) {
        StringBuilder b = new StringBuilder();
        for (int i = 0; i < lines; i++) {
            b.append("line ").append(i).append(": the quick brown fox jumps over the lazy dog ").append(i * 7 % 13).append('\n');
        }
        return b.toString().getBytes();
    }

    static byte[] noise(int n, int seed) {
        byte[] out = new byte[n];
        int x = seed;
        for (int i = 0; i < n; i++) {
            x = x * 1103515245 + 12345;
            out[i] = (byte) (x >>> 16);
        }
        return out;
    }

    static long crc(byte[] b, int off, int len) {
        CRC32 c = new CRC32();
        c.update(b, off, len);
        return c.getValue();
    }

    static String hex(long v) {
        return Long.toHexString(v);
    }

    static boolean same(byte[] a, byte[] b) {
        if (a.length != b.length) {
            return false;
        }
        for (int i = 0; i < a.length; i++) {
            if (a[i] != b[i]) {
                return false;
            }
        }
        return true;
    }

    static byte[] deflate(byte[] data, int level, boolean nowrap, int step) {
        Deflater d = new Deflater(level, nowrap);
        Sink sink = new Sink();
        byte[] out = new byte[step];
        for (int at = 0; at < data.length; at += step) {
            d.setInput(data, at, Math.min(step, data.length - at));
            while (!d.needsInput()) {
                int n = d.deflate(out);
                sink.write(out, 0, n);
            }
        }
        d.finish();
        while (!d.finished()) {
            int n = d.deflate(out);
            for (int i = 0; i < n; i++) {
                sink.write(out[i]);
            }
        }
        System.out.println("  deflated in " + d.getTotalIn() + " out " + d.getTotalOut() + " read " + d.getBytesRead()
                + " adler " + (nowrap ? "-" : hex(d.getAdler() & 0xFFFFFFFFL)));
        d.end();
        return sink.toArray();
    }

    static byte[] inflate(byte[] packed, boolean nowrap, int step, int expected) throws DataFormatException {
        Inflater inf = new Inflater(nowrap);
        // One byte of room to spare: inflating into no room at all may not
        // reach the end of the stream.
        byte[] out = new byte[expected + 1];
        int produced = 0;
        int at = 0;
        while (!inf.finished()) {
            if (inf.needsInput()) {
                if (at == packed.length) {
                    // Raw data may need one more byte to see its end.
                    inf.setInput(new byte[1]);
                } else {
                    int n = Math.min(step, packed.length - at);
                    inf.setInput(packed, at, n);
                    at += n;
                }
            }
            produced += inf.inflate(out, produced, Math.min(step, out.length - produced));
        }
        System.out.println("  inflated in " + inf.getTotalIn() + " out " + inf.getTotalOut() + " remaining "
                + inf.getRemaining() + (nowrap ? "" : " adler " + hex(inf.getAdler() & 0xFFFFFFFFL)));
        inf.end();
        byte[] exact = new byte[produced];
        System.arraycopy(out, 0, exact, 0, produced);
        return exact;
    }

    static void roundTrips() throws DataFormatException {
        System.out.println("round trips");
        byte[] data = text(200);
        System.out.println("  data " + data.length + " crc " + hex(crc(data, 0, data.length)));
        int[] levels = {Deflater.DEFAULT_COMPRESSION, Deflater.NO_COMPRESSION, Deflater.BEST_SPEED, Deflater.BEST_COMPRESSION};
        for (int level : levels) {
            for (int w = 0; w < 2; w++) {
                boolean nowrap = w == 1;
                System.out.println(" level " + level + " nowrap " + nowrap);
                byte[] packed = deflate(data, level, nowrap, 100);
                System.out.println("  packed " + packed.length + " crc " + hex(crc(packed, 0, packed.length)));
                byte[] back = inflate(packed, nowrap, 37, data.length);
                System.out.println("  same " + same(data, back));
            }
        }
        byte[] random = noise(5000, 7);
        byte[] packed = deflate(random, 6, false, 4096);
        System.out.println(" noise packed " + packed.length + " same " + same(random, inflate(packed, false, 4096, 5000)));
    }

    static void strategies() throws DataFormatException {
        System.out.println("strategies");
        byte[] data = text(50);
        for (int strategy : new int[] {Deflater.DEFAULT_STRATEGY, Deflater.FILTERED, Deflater.HUFFMAN_ONLY}) {
            Deflater d = new Deflater();
            d.setStrategy(strategy);
            d.setLevel(Deflater.BEST_COMPRESSION);
            d.setInput(data);
            d.finish();
            byte[] out = new byte[data.length + 64];
            int n = 0;
            while (!d.finished()) {
                n += d.deflate(out, n, out.length - n);
            }
            System.out.println("  strategy " + strategy + " packed " + n);
            Inflater inf = new Inflater();
            inf.setInput(out, 0, n);
            byte[] back = new byte[data.length];
            int m = inf.inflate(back);
            System.out.println("  back " + m + " finished " + inf.finished() + " same " + same(data, back));
        }
        try {
            new Deflater().setLevel(10);
        } catch (IllegalArgumentException e) {
            System.out.println("  level 10: " + e.getMessage());
        }
        try {
            new Deflater().setStrategy(3);
        } catch (IllegalArgumentException e) {
            System.out.println("  strategy 3: " + e.getClass().getName());
        }
    }

    static void dictionary() throws DataFormatException {
        System.out.println("dictionary");
        byte[] dict = "the quick brown fox jumps over the lazy dog".getBytes();
        byte[] data = text(3);
        Deflater d = new Deflater();
        d.setDictionary(dict);
        d.setInput(data);
        d.finish();
        byte[] out = new byte[500];
        int n = d.deflate(out);
        System.out.println("  packed " + n + " finished " + d.finished());
        Inflater inf = new Inflater();
        inf.setInput(out, 0, n);
        byte[] back = new byte[data.length];
        int first = inf.inflate(back);
        System.out.println("  first " + first + " needs dictionary " + inf.needsDictionary() + " adler "
                + hex(inf.getAdler() & 0xFFFFFFFFL));
        inf.setDictionary(dict);
        int m = inf.inflate(back);
        System.out.println("  then " + m + " finished " + inf.finished() + " same " + same(data, back));
    }

    static void gzipStreams() throws IOException {
        System.out.println("gzip streams");
        byte[] data = text(300);
        Sink sink = new Sink();
        GZIPOutputStream gz = new GZIPOutputStream(sink);
        gz.write(data, 0, 1000);
        gz.write(data[1000]);
        gz.write(data, 1001, data.length - 1001);
        gz.close();
        byte[] packed = sink.toArray();
        StringBuilder header = new StringBuilder();
        for (int i = 0; i < 10; i++) {
            header.append(' ').append(packed[i] & 0xFF);
        }
        System.out.println("  closed " + sink.closed + " packed " + packed.length + " header" + header);
        System.out.println("  data crc " + hex(crc(data, 0, data.length)) + " packed crc " + hex(crc(packed, 0, packed.length)));
        for (int chunk : new int[] {1, 7, 512, 100000}) {
            GZIPInputStream in = new GZIPInputStream(new Source(packed, chunk));
            Sink back = new Sink();
            byte[] buf = new byte[333];
            int n;
            while ((n = in.read(buf, 0, buf.length)) > 0) {
                back.write(buf, 0, n);
            }
            System.out.println("  chunk " + chunk + " read " + back.count + " same " + same(data, back.toArray())
                    + " then " + in.read() + " available " + in.available());
            in.close();
        }
        // Two members one after the other read as one stream.
        byte[] twice = new byte[packed.length * 2];
        System.arraycopy(packed, 0, twice, 0, packed.length);
        System.arraycopy(packed, 0, twice, packed.length, packed.length);
        GZIPInputStream in = new GZIPInputStream(new Source(twice, 4096));
        int total = 0;
        CRC32 c = new CRC32();
        int b;
        while ((b = in.read()) >= 0) {
            c.update(b);
            total++;
        }
        System.out.println("  two members " + total + " crc " + hex(c.getValue()));
        // Zlib streams through DeflaterOutputStream and InflaterInputStream.
        Sink zs = new Sink();
        DeflaterOutputStream dos = new DeflaterOutputStream(zs);
        dos.write(data);
        dos.close();
        InflaterInputStream iis = new InflaterInputStream(new Source(zs.toArray(), 50));
        Sink back = new Sink();
        byte[] buf = new byte[64];
        int n;
        while ((n = iis.read(buf)) > 0) {
            back.write(buf, 0, n);
        }
        System.out.println("  zlib stream " + zs.count + " back " + back.count + " same " + same(data, back.toArray())
                + " skip " + iis.skip(10));
    }

    static void failures() throws IOException {
        System.out.println("failures");
        byte[] data = text(20);
        Sink sink = new Sink();
        GZIPOutputStream gz = new GZIPOutputStream(sink);
        gz.write(data);
        gz.finish();
        byte[] packed = sink.toArray();
        try {
            new GZIPInputStream(new Source(data, 100));
        } catch (ZipException e) {
            System.out.println("  plain text: " + e.getMessage());
        }
        byte[] badTrailer = packed.clone();
        badTrailer[badTrailer.length - 6] ^= 1;
        try {
            GZIPInputStream in = new GZIPInputStream(new Source(badTrailer, 100));
            while (in.read() >= 0) {
            }
        } catch (ZipException e) {
            System.out.println("  trailer: " + e.getMessage());
        }
        Inflater inf = new Inflater();
        inf.setInput(new byte[] {1, 2, 3, 4, 5, 6, 7, 8});
        try {
            inf.inflate(new byte[10]);
        } catch (DataFormatException e) {
            System.out.println("  bad zlib data: " + e.getClass().getName() + " finished " + inf.finished());
        }
        inf.end();
        inf.end();
        try {
            inf.inflate(new byte[10]);
        } catch (NullPointerException | DataFormatException e) {
            System.out.println("  inflate after end: " + e.getMessage());
        }
        try {
            inf.getAdler();
        } catch (NullPointerException e) {
            System.out.println("  adler after end: " + e.getMessage());
        }
        Deflater d = new Deflater();
        d.end();
        try {
            d.deflate(new byte[10]);
        } catch (NullPointerException e) {
            System.out.println("  deflate after end: " + e.getMessage());
        }
        Inflater fresh = new Inflater();
        String[] cases = {"negative length", "negative offset", "past the end", "null"};
        int[][] ranges = {{0, -1}, {-1, 2}, {8, 3}, {0, 1}};
        for (int i = 0; i < cases.length; i++) {
            byte[] array = i == 3 ? null : new byte[10];
            try {
                fresh.setInput(array, ranges[i][0], ranges[i][1]);
                System.out.println("  setInput " + cases[i] + ": accepted");
            } catch (RuntimeException e) {
                System.out.println("  setInput " + cases[i] + ": " + e.getClass().getName());
            }
            try {
                fresh.inflate(array, ranges[i][0], ranges[i][1]);
                System.out.println("  inflate " + cases[i] + ": accepted");
            } catch (RuntimeException | DataFormatException e) {
                System.out.println("  inflate " + cases[i] + ": " + e.getClass().getName());
            }
        }
        System.out.println("  remaining " + fresh.getRemaining() + " needs input " + fresh.needsInput());
        try {
            new GZIPInputStream(new Source(new byte[] {0x1f}, 10));
        } catch (IOException e) {
            System.out.println("  short header: " + (e instanceof ZipException ? "ZipException" : "IOException"));
        }
    }

    static void checksums() {
        System.out.println("checksums");
        CRC32 c = new CRC32();
        System.out.println("  empty " + hex(c.getValue()));
        c.update("123456789".getBytes());
        System.out.println("  123456789 " + hex(c.getValue()));
        c.reset();
        c.update(0xFF);
        c.update(0x100);
        System.out.println("  ff 100 " + hex(c.getValue()));
        byte[] big = noise(100000, 3);
        System.out.println("  noise " + hex(crc(big, 1, big.length - 2)));
    }

    public static void main(String[] args) throws Exception {
        roundTrips();
        strategies();
        dictionary();
        gzipStreams();
        failures();
        checksums();
    }
}
