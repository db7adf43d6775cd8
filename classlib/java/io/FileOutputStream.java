package java.io;

import ixo.io.PlatformStream_gggghhh;

/** Writes a file through the machine's file stream, from its start or at its end. */
public class FileOutputStream extends OutputStream {
    private final PlatformStream_gggghhh stream;
    private final Object closeLock = new Object();
    private boolean closed;

    public FileOutputStream(String name) throws FileNotFoundException {
        this(name, false);
    }

    public FileOutputStream(String name, boolean append) throws FileNotFoundException {
        if (name == null) {
            throw new NullPointerException();
        }
        stream = open(name, append ? 'a' : 'w');
    }

    public FileOutputStream(File file) throws FileNotFoundException {
        this(file.getPath(), false);
    }

    public FileOutputStream(File file, boolean append) throws FileNotFoundException {
        this(file.getPath(), append);
    }

    /** Opens the file in the mode; a failure names the file and the system's reason. */
    static PlatformStream_gggghhh open(String name, char mode) throws FileNotFoundException {
        if (File.isInvalid(name)) {
            throw new FileNotFoundException(File.INVALID_PATH);
        }
        try {
            return PlatformStream_gggghhh.openFile(name, mode);
        } catch (IOException e) {
            String reason = e.getMessage();
            throw new FileNotFoundException(reason == null ? name : name + " (" + reason + ")");
        }
    }

    public void write(int b) throws IOException {
        stream.write(b);
    }

    public void write(byte[] bytes) throws IOException {
        write(bytes, 0, bytes.length);
    }

    public void write(byte[] bytes, int offset, int length) throws IOException {
        checkRange(bytes, offset, length);
        stream.write(bytes, offset, length);
    }

    public void close() throws IOException {
        synchronized (closeLock) {
            if (closed) {
                return;
            }
            closed = true;
        }
        stream.close();
    }
}
