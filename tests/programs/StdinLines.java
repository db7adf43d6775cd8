import java.io.*;

// Reads standard input (StdinLines.stdin) line by line and then shows that
// the end stays the end.
public class StdinLines {
    public static void main(String[] args) throws IOException {
        BufferedReader in = new BufferedReader(new InputStreamReader(System.in, "UTF-8"));
        String line;
        int count = 0;
        long total = 0;
        while ((line = in.readLine()) != null) {
            count++;
            total += line.length();
            System.out.println(count + " (" + line.length() + "): " + line.trim());
        }
        System.out.println(count + " lines, " + total + " chars; again: " + in.readLine() + ", byte "
                + System.in.read());
    }
}
