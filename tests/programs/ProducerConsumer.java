// wait/notify: a bounded buffer shared by two producers and two consumers,
// and two threads that hand a turn to each other in strict alternation.
// Only totals and the alternating sequence are printed, which do not depend
// on the order in which the threads run.
public class ProducerConsumer {
    static final class Buffer {
        private final int[] items = new int[4];
        private int head;
        private int count;

        synchronized void put(int value) throws InterruptedException {
            while (count == items.length) {
                wait();
            }
            items[(head + count) % items.length] = value;
            count++;
            notifyAll();
        }

        synchronized int take() throws InterruptedException {
            while (count == 0) {
                wait();
            }
            int value = items[head];
            head = (head + 1) % items.length;
            count--;
            notifyAll();
            return value;
        }
    }

    static final class Producer extends Thread {
        final Buffer buffer;
        final int first;

        Producer(Buffer buffer, int first) {
            this.buffer = buffer;
            this.first = first;
        }

        public void run() {
            try {
                for (int i = 0; i < 500; i++) {
                    buffer.put(first + i);
                }
            } catch (InterruptedException e) {
                System.out.println("producer interrupted");
            }
        }
    }

    static final class Consumer extends Thread {
        final Buffer buffer;
        long sum;
        int count;

        Consumer(Buffer buffer) {
            this.buffer = buffer;
        }

        public void run() {
            try {
                for (int value = buffer.take(); value >= 0; value = buffer.take()) {
                    sum += value;
                    count++;
                }
            } catch (InterruptedException e) {
                System.out.println("consumer interrupted");
            }
        }
    }

    // Two threads append their letter in turn; each waits for its turn.
    static final class Turns {
        private final StringBuilder log = new StringBuilder();
        private int turn;

        synchronized void play(int me, char letter, int rounds) throws InterruptedException {
            for (int i = 0; i < rounds; i++) {
                while (turn != me) {
                    wait();
                }
                log.append(letter);
                turn = 1 - me;
                notify();
            }
        }
    }

    static Thread player(final Turns turns, final int me, final char letter) {
        return new Thread() {
            public void run() {
                try {
                    turns.play(me, letter, 50);
                } catch (InterruptedException e) {
                    System.out.println("player interrupted");
                }
            }
        };
    }

    public static void main(String[] args) throws InterruptedException {
        Buffer buffer = new Buffer();
        Producer[] producers = {new Producer(buffer, 1), new Producer(buffer, 10001)};
        Consumer[] consumers = {new Consumer(buffer), new Consumer(buffer)};
        for (Consumer c : consumers) {
            c.start();
        }
        for (Producer p : producers) {
            p.start();
        }
        for (Producer p : producers) {
            p.join();
        }
        for (int i = 0; i < consumers.length; i++) {
            buffer.put(-1);
        }
        for (Consumer c : consumers) {
            c.join();
        }
        System.out.println("consumed " + (consumers[0].count + consumers[1].count) + " items, sum "
            + (consumers[0].sum + consumers[1].sum));
        System.out.println("buffer empty " + (buffer.count == 0));

        Turns turns = new Turns();
        Thread second = player(turns, 1, 'B');
        Thread first = player(turns, 0, 'A');
        second.start();
        first.start();
        first.join();
        second.join();
        String log = turns.log.toString();
        System.out.println("turns " + log.length() + " " + log.substring(0, 10) + " alternating "
            + log.equals(repeat("AB", 50)));

        final Object monitor = new Object();
        try {
            monitor.wait();
        } catch (IllegalMonitorStateException e) {
            System.out.println("wait without the monitor: IllegalMonitorStateException");
        }
        try {
            monitor.notify();
        } catch (IllegalMonitorStateException e) {
            System.out.println("notify without the monitor: IllegalMonitorStateException");
        }
        synchronized (monitor) {
            monitor.notifyAll();
            monitor.wait(1);
        }
        System.out.println("timed wait returned");
    }

    static String repeat(String s, int times) {
        StringBuilder b = new StringBuilder();
        for (int i = 0; i < times; i++) {
            b.append(s);
        }
        return b.toString();
    }
}
