package seed;

public class Main {
  public static void main(String[] args) {
    Shapes shape = new Shapes.Tagged();
    shape.run();
    if (shape instanceof Shapes.Named) shape.cells = new int[Shapes.pick(args.length)];
  }
}
