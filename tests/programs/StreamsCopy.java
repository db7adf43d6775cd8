import java.io.*;

// Copies one file through every kind of stream the library offers and
// checks each copy against the original. Runs in a scratch directory of
// its own, which takes the files away afterwards.
public class StreamsCopy {
    static final String SOURCE = "source.bin";

    public static void main(String[] args) throws IOException {
        byte[] original = makeData();
        FileOutputStream out = new FileOutputStream(SOURCE);
        out.write(original);
        out.close();
        System.out.println("source " + new File(SOURCE).getPath() + " " + original.length + " bytes, sum "
                + sum(original));

        byteByByte(SOURCE, "copy1.bin");
        report("byte by byte", original, "copy1.bin");
        blocks(new FileInputStream(SOURCE), new FileOutputStream(new File("copy2.bin")), 1000);
        report("blocks of 1000", original, "copy2.bin");
        blocks(new BufferedInputStream(new FileInputStream(SOURCE), 64),
                new BufferedOutputStream(new FileOutputStream("copy3.bin"), 100), 7);
        report("buffered, blocks of 7", original, "copy3.bin");

        ByteArrayOutputStream memory = new ByteArrayOutputStream();
        blocks(new FileInputStream(new File(SOURCE)), memory, 333);
        blocks(new ByteArrayInputStream(memory.toByteArray()), new FileOutputStream("copy4.bin"), 4096);
        report("through memory (" + memory.size() + ")", original, "copy4.bin");

        RandomAccessFile in = new RandomAccessFile(SOURCE, "r");
        RandomAccessFile copy = new RandomAccessFile("copy5.bin", "rw");
        byte[] block = new byte[(int) in.length()];
        in.readFully(block);
        copy.write(block);
        System.out.println("random access: end at " + in.getFilePointer() + ", read at end " + in.read());
        in.close();
        copy.close();
        report("random access", original, "copy5.bin");

        copyText();
        errors();
    }

    static byte[] makeData() {
        byte[] data = new byte[20000];
        int x = 12345;
        for (int i = 0; i < data.length; i++) {
            x = x * 1103515245 + 12345;
            data[i] = i < 256 ? (byte) i : (byte) (x >>> 16);
        }
        return data;
    }

    static long sum(byte[] bytes) {
        long s = 0;
        for (int i = 0; i < bytes.length; i++) {
            s = s * 31 + (bytes[i] & 0xff);
        }
        return s;
    }

    static void byteByByte(String from, String to) throws IOException {
        InputStream in = new FileInputStream(from);
        OutputStream out = new FileOutputStream(to);
        int b;
        while ((b = in.read()) != -1) {
            out.write(b);
        }
        in.close();
        out.close();
    }

    static void blocks(InputStream in, OutputStream out, int size) throws IOException {
        byte[] block = new byte[size];
        int n;
        while ((n = in.read(block)) > 0) {
            out.write(block, 0, n);
        }
        in.close();
        out.close();
    }

    static byte[] readAll(String name) throws IOException {
        ByteArrayOutputStream all = new ByteArrayOutputStream();
        blocks(new FileInputStream(name), all, 512);
        return all.toByteArray();
    }

    static void report(String how, byte[] original, String name) throws IOException {
        byte[] copy = readAll(name);
        System.out.println(how + ": " + copy.length + " bytes, " + (sum(copy) == sum(original) ? "same" : "DIFFERENT"));
    }

    static void copyText() throws IOException {
        String[] lines = {"plain line", "caf\u00e9 cr\u00e8me \u20ac \u4e2d\u6587", "", "emoji \ud83d\ude00 end",
                "last"};
        PrintWriter writer = new PrintWriter(new OutputStreamWriter(new FileOutputStream("text.txt"), "UTF-8"));
        for (String line : lines) {
            writer.println(line);
        }
        writer.print(42);
        writer.print(' ');
        writer.println(true);
        writer.close();
        System.out.println("text file: " + readAll("text.txt").length + " bytes, error " + writer.checkError());

        BufferedReader reader = new BufferedReader(new InputStreamReader(new FileInputStream("text.txt"), "UTF-8"));
        BufferedWriter copy = new BufferedWriter(new OutputStreamWriter(new FileOutputStream("text2.txt")));
        String line;
        int count = 0;
        while ((line = reader.readLine()) != null) {
            copy.write(line);
            copy.newLine();
            System.out.println("line " + (++count) + ": " + line.length() + " chars" + (count <= lines.length
                    && line.equals(lines[count - 1]) ? ", same" : ""));
        }
        reader.close();
        copy.close();
        System.out.println("text copy: " + (sum(readAll("text2.txt")) == sum(readAll("text.txt")) ? "same" : "DIFFERENT"));

        // Characters one at a time through a small buffer, so sequences are cut.
        Reader in = new InputStreamReader(new BufferedInputStream(new FileInputStream("text.txt"), 3));
        Writer out = new OutputStreamWriter(new FileOutputStream("text3.txt"), "UTF-8");
        int c;
        int chars = 0;
        while ((c = in.read()) != -1) {
            out.write(c);
            chars++;
        }
        in.close();
        out.close();
        System.out.println("char by char: " + chars + " chars, "
                + (sum(readAll("text3.txt")) == sum(readAll("text.txt")) ? "same" : "DIFFERENT"));

        byte[] malformed = {'a', (byte) 0xC3, 'b', (byte) 0xE2, (byte) 0x82, 'c', (byte) 0xFF, (byte) 0xF0, (byte) 0x9F};
        Reader bad = new InputStreamReader(new ByteArrayInputStream(malformed), "UTF-8");
        StringBuilder decoded = new StringBuilder();
        while ((c = bad.read()) != -1) {
            decoded.append(c == 0xFFFD ? "?" : String.valueOf((char) c));
        }
        System.out.println("malformed: " + decoded);
        ByteArrayOutputStream latin = new ByteArrayOutputStream();
        Writer latinWriter = new OutputStreamWriter(latin, "ISO-8859-1");
        latinWriter.write("caf\u00e9 \u20ac");
        latinWriter.close();
        System.out.println("latin-1: " + latin.size() + " bytes, " + latin.toString("ISO-8859-1"));
    }

    static void errors() throws IOException {
        try {
            new FileInputStream("no-such-directory/missing.bin");
            System.out.println("opened a missing file");
        } catch (FileNotFoundException e) {
            System.out.println("missing file: " + e.getClass().getName());
        }
        RandomAccessFile file = new RandomAccessFile(SOURCE, "r");
        file.seek(file.length() - 2);
        try {
            file.readInt();
        } catch (EOFException e) {
            System.out.println("readInt at the end: " + e.getClass().getName());
        }
        file.close();
        try {
            file.read();
            System.out.println("read after close");
        } catch (IOException e) {
            System.out.println("read after close: " + e.getClass().getName());
        }
        file.close();
        try {
            new RandomAccessFile(SOURCE, "x");
        } catch (IllegalArgumentException e) {
            System.out.println(e.getMessage());
        }
        try {
            new InputStreamReader(new ByteArrayInputStream(new byte[0]), "no-such-charset");
        } catch (UnsupportedEncodingException e) {
            System.out.println("unsupported: " + e.getMessage());
        }
    }
}
