// The machine's native-call test native, reached by reflection: it prints
// a start line, waits five seconds and prints an end line, then answers.
// Classes read from class files bind its direct form (the result is twice
// the sum), packed classes its pooled form (packed/NativeCallTest.expected:
// the sum).
public class NativeCallTest {
  public static void main(String[] args) throws Exception {
    Class<?> test = Class.forName("ixo.sys.BlockingTestf");
    long start = System.currentTimeMillis();
    Object result = test.getMethod("test_T", int.class, int.class).invoke(null, 2, 3);
    long waited = System.currentTimeMillis() - start;
    System.out.println("result: " + result);
    System.out.println("waited five seconds: " + (waited >= 4900));
  }
}
