// Interface methods with bodies: default methods, their overriding and
// inheritance through abstract classes and subinterfaces, the class method
// winning over a default, explicit Interface.super calls, and static
// interface methods.
public class InterfaceMethods {
    interface Greeter {
        String name();

        default String greet() {
            return "hello " + name();
        }

        static Greeter of(final String name) {
            return new Greeter() {
                public String name() {
                    return name;
                }
            };
        }
    }

    interface Loud extends Greeter {
        default String greet() {
            return Greeter.super.greet().toUpperCase() + "!";
        }
    }

    interface Polite {
        default String greet() {
            return "good day";
        }
    }

    static class Plain implements Greeter {
        public String name() {
            return "plain";
        }
    }

    static class Shouter implements Loud {
        public String name() {
            return "shouter";
        }
    }

    static class Both implements Greeter, Polite {
        public String name() {
            return "both";
        }

        public String greet() {
            return Greeter.super.greet() + " and " + Polite.super.greet();
        }
    }

    static abstract class Partial implements Loud {
    }

    static class FromAbstract extends Partial {
        public String name() {
            return "abstract";
        }
    }

    static class Base {
        public String greet() {
            return "class method";
        }
    }

    static class ClassWins extends Base implements Polite {
    }

    public static void main(String[] args) {
        Greeter[] greeters = {new Plain(), new Shouter(), new Both(), new FromAbstract(), Greeter.of("static")};
        for (Greeter g : greeters) {
            System.out.println(g.greet());
        }
        Polite polite = new ClassWins();
        System.out.println(polite.greet());
    }
}
