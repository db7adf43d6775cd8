import java.io.ByteArrayOutputStream;
import java.io.FileInputStream;
import java.io.FileOutputStream;
import java.io.IOException;

// A closed PrintStream writes nothing more, and checkError reports each
// later write or flush. Closing System.err, then System.out, ends each for
// good: later prints go nowhere and throw nothing, a second close does
// nothing, and a file opened afterwards does not take the descriptor, whose
// number names the null device, which reads as empty. Standard error stays
// empty; what is found out after standard output has closed comes back as
// the exit status (0 when all is as on the Java platform).
public class StandardStreamClose {
    public static void main(String[] args) throws IOException {
        ByteArrayOutputStream bytes = new ByteArrayOutputStream();
        java.io.PrintStream closed = new java.io.PrintStream(bytes);
        closed.print("kept");
        closed.close();
        System.out.println("closed: checkError " + closed.checkError());
        printEverything(closed);
        System.out.println("printed after close: '" + bytes + "', checkError " + closed.checkError());
        java.io.PrintStream flushed = new java.io.PrintStream(new ByteArrayOutputStream());
        flushed.close();
        flushed.flush();
        System.out.println("flushed after close: checkError " + flushed.checkError());

        System.err.close();
        printEverything(System.err);
        System.err.close();
        System.out.println("standard error closed: checkError " + System.err.checkError()
            + ", descriptor 2 reads " + readWithFileOpen(2));
        System.out.close();
        printEverything(System.out);
        System.out.close();
        boolean asExpected = System.out.checkError() && readWithFileOpen(1) == -1;
        System.exit(asExpected ? 0 : 3);
    }

    static void printEverything(java.io.PrintStream stream) {
        stream.println("lost");
        stream.print('x');
        stream.write('y');
        stream.write(new byte[] {'z', '\n'}, 0, 2);
        stream.append("lost too\n");
        stream.flush();
    }

    /** The first byte read from the descriptor while a new file is open for writing. */
    static int readWithFileOpen(int descriptor) throws IOException {
        FileOutputStream later = new FileOutputStream("opened-later-" + descriptor + ".txt");
        try {
            later.write("written to the file\n".getBytes());
            FileInputStream input = new FileInputStream("/proc/self/fd/" + descriptor);
            try {
                return input.read();
            } finally {
                input.close();
            }
        } finally {
            later.close();
        }
    }
}
