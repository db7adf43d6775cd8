package ixo.sys;

/**
 * Runs finalize on the objects the collector found unreachable. The machine
 * makes the one instance and starts it; the collector wakes it through its
 * monitor when it has queued objects.
 */
public final class FinalizerThread extends Thread {
    private FinalizerThread() {
    }

    public void run() {
        while (true) {
            Object object = nextT_m();
            if (object != null) {
                runFinalizer(object);
                continue;
            }
            synchronized (this) {
                try {
                    wait();
                } catch (InterruptedException ignored) {
                }
            }
        }
    }
}
