// The console build's standard streams: bytes written to System.out go out
// unchanged (UTF-8 text stays UTF-8), System.err goes to descriptor 2, and
// the arguments arrive as given (the deliverable tests run this program
// with a command line appended to the executable).
public class ConsoleBuild {
    public static void main(String[] args) throws Exception {
        System.err.println("standard error");
        System.out.println(args.length + " arguments");
        for (int i = 0; i < args.length; i++) {
            System.out.println(args[i]);
        }
        System.out.write(new byte[] {(byte) 0xC3, (byte) 0xA9, (byte) 0xFF, '\n'});
        System.out.flush();
        System.out.println("caf\u00e9");
    }
}
