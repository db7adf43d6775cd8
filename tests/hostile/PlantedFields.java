import java.lang.reflect.Field;
import java.lang.reflect.InvocationTargetException;
import java.lang.reflect.Method;

// Natives and reflection that store references into fields: each store
// must respect the field's declared type, or a Target field would hold an
// object of another class (or a number) that Target's code then runs on.
public class PlantedFields {
    public static class Target { public int value = 7; }
    public static class W { public long a = 1; }
    // Three fields with field 1 null: the shape of the machine's int vectors,
    // but t is a reference.
    public static class Holder { public Object pad; public Target t; public int step; }
    public static class Typed { public Target[] targets; }

    interface Step { void run() throws Throwable; }

    static void attempt(String what, Step step) {
        try {
            step.run();
            System.out.println(what + ": no exception");
        } catch (InvocationTargetException e) {
            System.out.println(what + ": " + e.getCause().getClass().getName());
        } catch (Throwable t) {
            System.out.println(what + ": " + t.getClass().getName());
        }
    }

    public static void main(String[] args) throws Exception {
        final Holder holder = new Holder();
        final Method ranges = Class.forName("ixo.util.IntRanges_ccddd")
                .getMethod("intsToRangesrrr", int[].class, int.class, Object.class);
        attempt("int vector native on a holder", new Step() {
            public void run() throws Throwable { ranges.invoke(null, new int[] {1, 5, 9}, 3, holder); }
        });
        System.out.println("holder.t is null: " + (holder.t == null));

        // java.lang.reflect.Field checks the value's type itself; the
        // machine's Field behind it, reached through its own field, must too.
        Field inner = Field.class.getDeclaredField("field");
        inner.setAccessible(true);
        final Object machineField = inner.get(Typed.class.getDeclaredField("targets"));
        Class<?> wrapperClass = Class.forName("ixo.sys.Wrapper");
        final Object wrapper = wrapperClass.getConstructor(Object.class).newInstance((Object) new W[1]);
        final Method set = machineField.getClass().getMethod("set", Object.class, wrapperClass);
        final Typed typed = new Typed();
        attempt("W[] into a Target[] field", new Step() {
            public void run() throws Throwable { set.invoke(machineField, typed, wrapper); }
        });
        Object stored = typed.targets;
        System.out.println("typed.targets is null: " + (stored == null));
    }
}
