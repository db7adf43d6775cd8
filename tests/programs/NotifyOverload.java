import java.lang.reflect.Method;

// A class of the program may declare methods that share their names with the
// library's own: ordinary notify(boolean) and wait(long, int, boolean)
// overloads do not replace the monitor operations, so the threads waiting on
// the object wake, and reflection lists only the public methods of Object.
public class NotifyOverload {
    static class Signal {
        private boolean ready;
        private int waiting;
        int overloadCalls;

        void notify(boolean all) {
            overloadCalls++;
        }

        void wait(long millis, int nanos, boolean forever) {
            overloadCalls++;
        }

        synchronized void await() throws InterruptedException {
            waiting++;
            while (!ready) {
                wait();
            }
        }

        synchronized void release() {
            ready = true;
            notifyAll();
        }

        synchronized int waiting() {
            return waiting;
        }
    }

    static String describe(Method method) {
        StringBuilder text = new StringBuilder(method.getName()).append('(');
        Class<?>[] types = method.getParameterTypes();
        for (int i = 0; i < types.length; i++) {
            text.append(i == 0 ? "" : ",").append(types[i].getName());
        }
        return text.append(')').toString();
    }

    static void listPublicMethods(Class<?> type) {
        Method[] methods = type.getMethods();
        String[] names = new String[methods.length];
        for (int i = 0; i < methods.length; i++) {
            names[i] = describe(methods[i]);
        }
        // Sorted, since the order of the list is not fixed.
        for (int i = 1; i < names.length; i++) {
            for (int j = i; j > 0 && names[j - 1].compareTo(names[j]) > 0; j--) {
                String name = names[j];
                names[j] = names[j - 1];
                names[j - 1] = name;
            }
        }
        StringBuilder line = new StringBuilder(type.getName()).append(':');
        for (String name : names) {
            line.append(' ').append(name);
        }
        System.out.println(line);
    }

    public static void main(String[] args) throws Exception {
        final Signal signal = new Signal();
        Thread[] threads = new Thread[3];
        for (int i = 0; i < threads.length; i++) {
            threads[i] = new Thread(new Runnable() {
                public void run() {
                    try {
                        signal.await();
                    } catch (InterruptedException e) {
                        System.out.println("interrupted");
                    }
                }
            });
            threads[i].start();
        }
        while (signal.waiting() < threads.length) {
            Thread.sleep(5);
        }
        signal.release();
        for (Thread thread : threads) {
            thread.join();
        }
        System.out.println("all " + threads.length + " waiters woke");
        signal.notify(true);
        signal.wait(1, 2, false);
        System.out.println("overloads called " + signal.overloadCalls);
        listPublicMethods(Object.class);
        listPublicMethods(Signal.class);
        try {
            Object.class.getMethod("notify", boolean.class);
            System.out.println("Object.notify(boolean) is public");
        } catch (NoSuchMethodException e) {
            System.out.println("Object has no public notify(boolean)");
        }
    }
}
