// Class.getField finds a public field through the class, its
// superinterfaces and its superclasses, in that order, even where a nearer
// field of another access has the same name; getDeclaredField finds the
// class's own field of any access.
import java.lang.reflect.Field;

public class InheritedFields {
    public static class Base {
        public int f = 1;
        public int g = 10;
    }

    public static class Hider extends Base {
        int f = 2;
        private int g = 20;
    }

    public interface Constant {
        int f = 3;
    }

    public interface Far {
        int f = 4;
    }

    public interface Near extends Far {
    }

    public interface Mixed extends Near, Constant {
    }

    public static class WithConstant extends Hider implements Constant {
    }

    public static class DepthFirst extends Base implements Mixed, Constant {
    }

    static void show(Class<?> type, String name, boolean declared, Object target) {
        String outcome;
        try {
            Field field = declared ? type.getDeclaredField(name) : type.getField(name);
            outcome = field.getDeclaringClass().getSimpleName() + "." + field.getName() + " = " + field.getInt(target);
        } catch (Exception e) {
            outcome = e.getClass().getName();
        }
        System.out.println(type.getSimpleName() + (declared ? " declared " : " ") + name + ": " + outcome);
    }

    public static void main(String[] args) {
        show(Hider.class, "f", false, new Hider());
        show(Hider.class, "g", false, new Hider());
        show(Hider.class, "f", true, new Hider());
        show(WithConstant.class, "f", false, null);
        show(WithConstant.class, "g", false, new WithConstant());
        show(WithConstant.class, "f", true, null);
        show(DepthFirst.class, "f", false, null);
        show(Mixed.class, "f", false, null);
        show(Hider.class, "h", false, null);
        Field[] fields = Hider.class.getFields();
        for (int i = 0; i < fields.length; i++) {
            System.out.println("Hider's public field " + fields[i].getDeclaringClass().getSimpleName() + "."
                    + fields[i].getName());
        }
    }
}
