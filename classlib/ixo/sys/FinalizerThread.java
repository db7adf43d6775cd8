package ixo.sys;

/**
 * Runs finalize on the objects the collector found unreachable. The machine
 * makes the one instance and starts it; the collector wakes it through its
 * monitor when it has queued objects. The queue is read while the monitor
 * is held, so an object queued between the read and the wait is not missed:
 * the collector then finds the monitor owned and wakes the thread once it
 * waits.
 */
public final class FinalizerThread extends Thread {
    private FinalizerThread() {
    }

    public void run() {
        while (true) {
            Object object;
            synchronized (this) {
                object = nextT_m();
                if (object == null) {
                    try {
                        wait();
                    } catch (InterruptedException ignored) {
                    }
                    continue;
                }
            }
            runFinalizer(object);
        }
    }
}
