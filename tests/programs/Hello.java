// The smallest program: one line of output and the argument count.
public class Hello {
    public static void main(String[] args) {
        System.out.println("Hello, world!");
        System.out.println(args.length);
    }
}
