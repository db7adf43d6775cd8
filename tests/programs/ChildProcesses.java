import java.io.*;

// Child processes: output, arguments as given, a round trip through cat, a script's output,
// error output and exit code, a working directory, the exit value of a
// running child, a missing program, destroy, and a thread that runs on
// while another waits for a child.
public class ChildProcesses {
    static String readAll(InputStream in) throws IOException {
        ByteArrayOutputStream bytes = new ByteArrayOutputStream();
        byte[] buffer = new byte[256];
        int n;
        while ((n = in.read(buffer)) > 0) {
            bytes.write(buffer, 0, n);
        }
        return bytes.toString("UTF-8");
    }

    static void writeFile(File file, String text) throws IOException {
        OutputStream out = new FileOutputStream(file);
        out.write(text.getBytes("UTF-8"));
        out.close();
    }

    public static void main(String[] args) throws Exception {
        Process echo = Runtime.getRuntime().exec(new String[] {"/bin/echo", "hello", "child"});
        System.out.print("echo: " + readAll(echo.getInputStream()));
        System.out.println("echo exit " + echo.waitFor() + ", value " + echo.exitValue());

        Process split = Runtime.getRuntime().exec("/bin/echo  one   two");
        System.out.print("split: " + readAll(split.getInputStream()));
        split.waitFor();

        Process cat = new ProcessBuilder("/bin/cat").start();
        OutputStream toCat = cat.getOutputStream();
        toCat.write("round trip\nthrough cat\n".getBytes("UTF-8"));
        toCat.close();
        System.out.print(readAll(cat.getInputStream()));
        System.out.println("cat exit " + cat.waitFor());

        // Each element of the array is one argument of the child, whatever
        // blanks, quotes and backslashes it holds.
        Process shell = Runtime.getRuntime().exec(new String[] {"/bin/sh", "-c", "exit 3"});
        System.out.println("sh -c exit " + shell.waitFor());
        Process listed = Runtime.getRuntime().exec(new String[] {"/bin/sh", "-c",
                "printf '[%s]\\n' \"$@\"", "sh", "", "two words", "x\"y z\"w", "a\\b\\", "\\\""});
        System.out.print(readAll(listed.getInputStream()));
        listed.waitFor();
        try {
            Runtime.getRuntime().exec(new String[] {"/bin/echo", "cut\u0000short"});
            System.out.println("started with a NUL in an argument");
        } catch (IOException e) {
            System.out.println("NUL in an argument: " + e.getClass().getName());
        }

        writeFile(new File("script.sh"), "echo out\necho err >&2\nexit 3\n");
        Process script = Runtime.getRuntime().exec(new String[] {"/bin/sh", "script.sh"});
        System.out.print("stdout: " + readAll(script.getInputStream()));
        System.out.print("stderr: " + readAll(script.getErrorStream()));
        System.out.println("script exit " + script.waitFor());

        File directory = new File("child-dir");
        directory.mkdir();
        writeFile(new File(directory, "where.sh"), "basename \"$(pwd)\"\n");
        Process pwd = Runtime.getRuntime().exec(new String[] {"/bin/sh", "where.sh"}, null, directory);
        System.out.print("directory: " + readAll(pwd.getInputStream()));
        pwd.waitFor();

        writeFile(new File("env.sh"), "echo \"$GREETING\"\n");
        Process env = Runtime.getRuntime().exec("/bin/sh env.sh", new String[] {"GREETING=hi-from-env"});
        System.out.print("environment: " + readAll(env.getInputStream()));
        env.waitFor();

        Process sleeper = Runtime.getRuntime().exec(new String[] {"/bin/sleep", "30"});
        try {
            sleeper.exitValue();
            System.out.println("exit value of a running child");
        } catch (IllegalThreadStateException e) {
            System.out.println("running: " + e.getClass().getName() + ", alive " + sleeper.isAlive());
        }
        sleeper.destroy();
        int destroyed = sleeper.waitFor();
        System.out.println("destroyed, exit non-zero: " + (destroyed != 0) + ", alive " + sleeper.isAlive());

        try {
            Runtime.getRuntime().exec(new String[] {"/no/such/program"});
            System.out.println("started a missing program");
        } catch (IOException e) {
            System.out.println("missing program: " + e.getClass().getName());
        }

        final boolean[] done = new boolean[1];
        final int[] ticks = new int[1];
        Thread ticker = new Thread("ticker") {
            public void run() {
                while (!done[0]) {
                    ticks[0]++;
                    try {
                        Thread.sleep(20);
                    } catch (InterruptedException e) {
                        return;
                    }
                }
            }
        };
        ticker.start();
        Process pause = Runtime.getRuntime().exec(new String[] {"/bin/sleep", "0.5"});
        int code = pause.waitFor();
        done[0] = true;
        ticker.join();
        System.out.println("waited " + code + ", ticker ran meanwhile: " + (ticks[0] >= 5));
    }
}
