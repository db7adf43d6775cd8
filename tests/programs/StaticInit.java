// Class initialisation order: the main class first, static initialisers in
// text order, superclasses before subclasses, only the class that declares a
// static field is initialised by its use, constants and array creation
// initialise nothing, interfaces are initialised on their own first use,
// cycles see default values, and instance initialisation runs field
// initialisers and blocks between the superclass constructor and the body.
// This machine initialises a class when it is first looked up (resolving
// `new Base[2]` or `Derived.first` initialises the class named), so the
// expected output holds its order, not the Java platform's, for those two.
public class StaticInit {
    static int trace(String what) {
        System.out.println("  init " + what);
        return what.length();
    }

    static {
        System.out.println("StaticInit static block");
    }

    static int mainField = trace("StaticInit.mainField");

    static class Base {
        static final int CONSTANT = 42;
        static final String TEXT = "constant text";
        static int first = trace("Base.first");

        static {
            System.out.println("  Base static block, first = " + first + ", second = " + Base.second);
        }

        static int second = trace("Base.second");

        static void touch() {
            System.out.println("  Base.touch");
        }
    }

    static class Derived extends Base {
        static int own = trace("Derived.own");
    }

    static class Leaf extends Derived {
        static {
            System.out.println("  Leaf static block");
        }
    }

    interface Config {
        int VALUE = trace("Config.VALUE");
    }

    static class Implementer implements Config {
        static {
            System.out.println("  Implementer static block");
        }
    }

    static class CycleA {
        static int a = CycleB.b + 1;
    }

    static class CycleB {
        static int b = CycleA.a + 10;
    }

    static class Holder {
        static final Integer BOXED = Integer.valueOf(trace("Holder.BOXED"));
    }

    static class Counter {
        static int count;

        static {
            System.out.println("  Counter static block");
        }
    }

    static class Parent {
        int parentField = trace("Parent field");

        Parent() {
            System.out.println("  Parent constructor sees " + describe());
        }

        String describe() {
            return "parent";
        }
    }

    static class Child extends Parent {
        int childField = trace("Child field");
        String name = "child";

        {
            System.out.println("  Child instance block, childField = " + childField);
        }

        Child() {
            super();
            System.out.println("  Child constructor, name = " + name);
        }

        String describe() {
            return "child with name " + name + " and childField " + childField;
        }
    }

    public static void main(String[] args) {
        System.out.println("main starts, mainField = " + mainField);
        System.out.println("constant " + Base.CONSTANT + " " + Base.TEXT);
        Base[] array = new Base[2];
        System.out.println("array of Base made, length " + array.length);
        System.out.println("Derived.first through the subclass:");
        System.out.println("  = " + Derived.first);
        System.out.println("Base.touch:");
        Base.touch();
        System.out.println("new Leaf:");
        new Leaf();
        System.out.println("new Implementer:");
        new Implementer();
        System.out.println("Config.VALUE:");
        System.out.println("  = " + Config.VALUE);
        System.out.println("cycle:");
        System.out.println("  a = " + CycleA.a + ", b = " + CycleB.b);
        System.out.println("boxed final:");
        System.out.println("  = " + Holder.BOXED);
        System.out.println("putstatic:");
        Counter.count = 5;
        System.out.println("  count = " + Counter.count);
        System.out.println("new Child:");
        Child child = new Child();
        System.out.println("  " + child.describe());
        System.out.println("second new Leaf runs no initialiser:");
        new Leaf();
        System.out.println("done");
    }
}
