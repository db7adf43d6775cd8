// Gzip files with the system's tools: standard input is a file that the
// system's gzip wrote (GzipFiles.stdin, with the original file name in its
// header); it is read through GZIPInputStream, written again through
// GZIPOutputStream into a file of this program's scratch directory, and
// that file is read back. The unit tests of the compression natives hand
// such a file to the system's gunzip.
import java.io.*;
import java.util.zip.*;

public class GzipFiles {
    static byte[] readAll(InputStream in) throws IOException {
        ByteArrayOutputStream out = new ByteArrayOutputStream();
        byte[] buf = new byte[700];
        int n;
        while ((n = in.read(buf)) > 0) {
            out.write(buf, 0, n);
        }
        in.close();
        return out.toByteArray();
    }

    static String crc(byte[] bytes) {
        CRC32 c = new CRC32();
        c.update(bytes, 0, bytes.length);
        return Long.toHexString(c.getValue());
    }

    static int lines(byte[] bytes) {
        int n = 0;
        for (byte b : bytes) {
            if (b == '\n') {
                n++;
            }
        }
        return n;
    }

    public static void main(String[] args) throws IOException {
        byte[] text = readAll(new GZIPInputStream(new BufferedInputStream(System.in)));
        System.out.println("from gzip: " + text.length + " bytes, " + lines(text) + " lines, crc " + crc(text));

        GZIPOutputStream out = new GZIPOutputStream(new FileOutputStream("lines.txt.gz"), 1024);
        out.write(text, 0, 5000);
        out.write(text, 5000, text.length - 5000);
        out.close();
        byte[] packed = readAll(new FileInputStream("lines.txt.gz"));
        System.out.println("written: " + new File("lines.txt.gz").length() + " bytes, crc " + crc(packed));

        byte[] back = readAll(new GZIPInputStream(new FileInputStream("lines.txt.gz"), 64));
        System.out.println("read back: " + back.length + " bytes, crc " + crc(back));
        new File("lines.txt.gz").delete();
    }
}
