import java.io.*;

// Appends, seeks and truncates a file with RandomAccessFile and the file
// output stream's append mode, reading values back big-endian. Runs in a
// scratch directory of its own.
public class StreamsRandomAccess {
    public static void main(String[] args) throws IOException {
        FileOutputStream out = new FileOutputStream("data.bin");
        out.write("first line\n".getBytes());
        out.close();
        out = new FileOutputStream("data.bin", true);
        out.write("second line\r\nthird".getBytes());
        out.close();
        out = new FileOutputStream(new File("data.bin"), true);
        out.write(" line\rfourth\n".getBytes());
        out.close();

        RandomAccessFile file = new RandomAccessFile(new File("data.bin"), "rw");
        System.out.println("length " + file.length() + ", at " + file.getFilePointer());
        String line;
        while ((line = file.readLine()) != null) {
            System.out.println("line [" + line + "] now at " + file.getFilePointer());
        }
        file.seek(6);
        file.write("LINE".getBytes());
        file.seek(0);
        System.out.println("after overwrite: " + file.readLine());
        System.out.println("skipBytes(3) " + file.skipBytes(3) + ", next " + (char) file.read());

        long end = file.length();
        file.seek(end);
        file.writeInt(0x12345678);
        file.writeLong(-2L);
        file.writeShort(65535);
        file.writeBoolean(true);
        file.writeByte(200);
        file.writeChar('Z');
        file.writeDouble(2.5);
        file.writeFloat(-0.75f);
        file.writeBytes("AB");
        System.out.println("values written, length " + file.length());
        file.seek(end);
        System.out.println("int " + Integer.toHexString(file.readInt()) + " long " + file.readLong() + " short "
                + file.readShort() + " boolean " + file.readBoolean() + " byte " + file.readUnsignedByte()
                + " char " + file.readChar() + " double " + file.readDouble() + " float " + file.readFloat()
                + " bytes " + (char) file.readByte() + (char) file.readByte());
        System.out.println("at end: " + file.getFilePointer() + " of " + file.length() + ", read " + file.read());

        // Seeking past the end and writing fills the gap with zeros.
        file.seek(file.length() + 3);
        file.write('!');
        System.out.println("after a gap: length " + file.length());
        file.seek(file.length() - 4);
        System.out.println("gap bytes " + file.read() + " " + file.read() + " " + file.read() + " " + (char) file.read());

        // Truncation: a position beyond the new end moves to it.
        file.setLength(10);
        System.out.println("truncated: length " + file.length() + ", at " + file.getFilePointer());
        file.seek(0);
        byte[] rest = new byte[20];
        int n = file.read(rest);
        System.out.println("read " + n + ": " + new String(rest, 0, n));
        file.setLength(15);
        System.out.println("extended: length " + file.length() + ", at " + file.getFilePointer());
        file.close();

        FileInputStream in = new FileInputStream("data.bin");
        System.out.println("available " + in.available() + ", skip(4) " + in.skip(4) + ", available "
                + in.available() + ", next " + (char) in.read());
        in.close();

        RandomAccessFile readOnly = new RandomAccessFile("data.bin", "r");
        try {
            readOnly.write(1);
            System.out.println("wrote to a read-only file");
        } catch (IOException e) {
            System.out.println("write to read-only: " + e.getClass().getName());
        }
        readOnly.close();

        FileOutputStream truncating = new FileOutputStream("data.bin");
        truncating.close();
        RandomAccessFile empty = new RandomAccessFile("data.bin", "r");
        System.out.println("reopened for writing: length " + empty.length() + ", readLine " + empty.readLine());
        empty.close();

        // The same big-endian values and modified UTF-8 text read back through
        // a stream and through a file; a value cut short ends in EOFException.
        ByteArrayOutputStream bytes = new ByteArrayOutputStream();
        DataOutputStream data = new DataOutputStream(bytes);
        data.writeShort(-2);
        data.writeInt(0x89abcdef);
        data.writeLong(-0x123456789aL);
        data.writeUTF("r\u00e9sum\u00e9 \u20ac");
        data.writeByte(0x7f);
        data.close();
        byte[] written = bytes.toByteArray();
        DataInputStream stream = new DataInputStream(new ByteArrayInputStream(written));
        System.out.println("stream: " + stream.readShort() + " " + Integer.toHexString(stream.readInt()) + " "
                + stream.readLong() + " " + stream.readUTF());
        reportShortRead(stream);
        FileOutputStream copy = new FileOutputStream("data.bin");
        copy.write(written);
        copy.close();
        RandomAccessFile values = new RandomAccessFile("data.bin", "r");
        System.out.println("file: " + values.readUnsignedShort() + " " + Integer.toHexString(values.readInt()) + " "
                + values.readLong() + " " + values.readUTF());
        reportShortRead(values);
        values.close();

        // Stream lines end at "\n", "\r" or "\r\n"; the byte read after a
        // lone "\r" comes back to the next read.
        DataInputStream lines = new DataInputStream(new ByteArrayInputStream(
                "ab\rcd\r\n\ne\r\rf\rgh\r".getBytes("ISO-8859-1")));
        StringBuilder seen = new StringBuilder("lines:");
        while ((line = lines.readLine()) != null) {
            seen.append(" [").append(line).append(']');
            if (line.equals("f")) {
                seen.append(" byte ").append((char) lines.readByte());
            }
        }
        System.out.println(seen);
    }

    static void reportShortRead(DataInput in) throws IOException {
        try {
            System.out.println("int from one byte: " + in.readInt());
        } catch (EOFException e) {
            System.out.println("int from one byte: " + e.getClass().getName());
        }
    }
}
