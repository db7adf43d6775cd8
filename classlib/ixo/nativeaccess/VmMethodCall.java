package ixo.nativeaccess;

import ixo.reflect.Method;
import ixo.reflect.Reflect;
import ixo.sys.Wrapper;

/**
 * A call of a language method that native code on another OS thread asked
 * for. The machine takes an instance from the recycle cache, fills the
 * fields by position (the completion id, the class, the method's name and
 * descriptor or the target remembered from an earlier call, the receiver
 * and the arguments) and calls execute(false); the call then runs on a
 * green thread of its own, and completion is reported to the machine with
 * the id, after which the machine reads the result or the exception and
 * recycles the instance.
 */
public final class VmMethodCall implements Runnable {
    private int completion;
    private Wrapper result;
    private Throwable exception;
    // Fields 4 and 5 hold nothing: they keep the fields after them at the
    // positions the machine uses.
    private Object unused4;
    private Object unused5;
    private Class type;
    private String name;
    private String descriptor;
    private Object receiver;
    private Wrapper[] arguments;
    private Object target;

    /**
     * Runs the call: at once when now is set, else on a new green thread,
     * so that the caller (a direct call that cannot wait) returns at once.
     */
    public void execute(boolean now) {
        if (!now) {
            new Thread(this, "VmMethodCall").start();
            return;
        }
        exception = null;
        result = null;
        try {
            Target found = target instanceof Target ? (Target) target : Target.find(type, name, descriptor);
            target = found;
            result = found.invoke(receiver, arguments);
        } catch (Throwable thrown) {
            exception = thrown;
        }
        vmMethodCallDone(completion);
    }

    public void run() {
        execute(true);
    }

    /** Called by the machine as the instance goes back to the recycle cache: it keeps nothing alive. */
    private void cached() {
        result = null;
        exception = null;
        type = null;
        name = null;
        descriptor = null;
        receiver = null;
        target = null;
        if (arguments != null) {
            for (int i = 0; i < arguments.length; i++) {
                if (arguments[i] != null) {
                    arguments[i].object = null;
                }
            }
        }
    }

    /** A resolved method with what a call of it needs; the machine remembers it per method. */
    static final class Target {
        private final Method method;
        private final int parameters;
        private final char returnType;

        private Target(Method method, int parameters, char returnType) {
            this.method = method;
            this.parameters = parameters;
            this.returnType = returnType;
        }

        static Target find(Class type, String name, String descriptor) {
            Reflect reflect = (Reflect) Reflect.reflectForName_llmm(type.getName());
            Method method = reflect == null ? null : reflect.findMethod(name, descriptor);
            if (method == null) {
                throw new NoSuchMethodError("Method not found: " + name + descriptor);
            }
            int close = descriptor.indexOf(')');
            char returnType = descriptor.charAt(close + 1);
            return new Target(method, countParameters(descriptor, close), returnType == '[' ? 'L' : returnType);
        }

        private static int countParameters(String descriptor, int close) {
            int count = 0;
            for (int at = 1; at < close; at++) {
                while (descriptor.charAt(at) == '[') {
                    at++;
                }
                if (descriptor.charAt(at) == 'L') {
                    at = descriptor.indexOf(';', at);
                }
                count++;
            }
            return count;
        }

        Wrapper invoke(Object receiver, Wrapper[] arguments) {
            Wrapper[] exact = arguments;
            if (arguments.length != parameters) {
                exact = new Wrapper[parameters];
                System.arraycopy(arguments, 0, exact, 0, parameters);
            }
            Wrapper value = new Wrapper();
            value.type = returnType;
            method.methodInvokeMarker_vvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvwwwwwwwwwwwwwww(receiver, exact, value);
            return value;
        }
    }
}
