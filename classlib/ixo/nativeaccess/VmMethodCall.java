package ixo.nativeaccess;

import ixo.reflect.Method;
import ixo.sys.Wrapper;

/**
 * A call of a language method that native code on another OS thread asked
 * for. The machine takes an instance from the recycle cache, fills the
 * fields by position (the completion id, the class, the receiver, the
 * arguments and the target, a Method of the method to call that the
 * machine made) and calls execute(false); the call then runs on a green
 * thread of its own, and completion is reported to the machine with the
 * id, after which the machine reads the result or the exception and
 * recycles the instance.
 */
public final class VmMethodCall implements Runnable {
    private int completion;
    private Wrapper result;
    private Throwable exception;
    // Fields 4, 5, 7 and 8 hold nothing: they keep the fields after them at
    // the positions the machine uses.
    private Object unused4;
    private Object unused5;
    private Class type;
    private Object unused7;
    private Object unused8;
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
            result = ((Method) target).invoke(receiver, arguments);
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
}
