// Exceptions thrown by the program: try/catch/finally in every order,
// finally overriding returns and exceptions, causes, custom checked and
// unchecked exception classes, suppressed exceptions of try-with-resources,
// and unwinding through several frames.
public class Exceptions {
    static class AppException extends Exception {
        final int code;

        AppException(String message, int code) {
            super(message);
            this.code = code;
        }

        AppException(String message, Throwable cause) {
            super(message, cause);
            this.code = -1;
        }
    }

    static class Failure extends RuntimeException {
        Failure(String message) {
            super(message);
        }

        public String getMessage() {
            return "failure: " + super.getMessage();
        }
    }

    static class Fatal extends Error {
        Fatal() {
            super("fatal");
        }
    }

    static class Resource implements AutoCloseable {
        final String name;
        final boolean failOnClose;

        Resource(String name, boolean failOnClose) {
            this.name = name;
            this.failOnClose = failOnClose;
            System.out.println("open " + name);
        }

        public void close() {
            System.out.println("close " + name);
            if (failOnClose) {
                throw new IllegalStateException("close " + name);
            }
        }
    }

    static int trace = 0;

    @SuppressWarnings("finally")
    static int finallyOverridesReturn() {
        try {
            return 1;
        } finally {
            return 2;
        }
    }

    static int finallyAfterReturn() {
        int x = 10;
        try {
            return x;
        } finally {
            x = 20;
            trace++;
        }
    }

    @SuppressWarnings("finally")
    static String finallySwallows() {
        try {
            throw new Failure("lost");
        } finally {
            return "swallowed";
        }
    }

    static void finallyReplaces() {
        try {
            throw new Failure("first");
        } finally {
            throw new Failure("second");
        }
    }

    static void deep(int depth) throws AppException {
        try {
            if (depth == 0) {
                throw new AppException("bottom", 7);
            }
            deep(depth - 1);
        } finally {
            trace++;
        }
    }

    static void wrap() throws AppException {
        try {
            deep(5);
        } catch (AppException e) {
            throw new AppException("wrapped", e);
        }
    }

    static void order() {
        StringBuilder log = new StringBuilder();
        for (int i = 0; i < 4; i++) {
            try {
                log.append("t").append(i);
                if (i == 1) {
                    continue;
                }
                if (i == 2) {
                    throw new Failure("x");
                }
                if (i == 3) {
                    break;
                }
                log.append("e");
            } catch (Failure e) {
                log.append("c");
            } finally {
                log.append("f ");
            }
        }
        System.out.println("order " + log);
    }

    static void causes() {
        try {
            wrap();
        } catch (AppException e) {
            Throwable cause = e.getCause();
            System.out.println(e.getMessage() + " code " + e.code + " cause " + cause.getMessage() + " code "
                + ((AppException) cause).code + " cause of cause " + cause.getCause() + " finally count " + trace);
        }
        RuntimeException wrapped = new RuntimeException(new Failure("inner"));
        System.out.println("cause message " + wrapped.getMessage());
        System.out.println("cause toString " + wrapped.getCause());
        Exception noMessage = new Exception();
        System.out.println("no message " + noMessage.getMessage() + " " + noMessage + " " + noMessage.getCause());
        IllegalStateException later = new IllegalStateException("later");
        later.initCause(new Fatal());
        System.out.println("initCause " + later.getCause() + " " + later.getCause().getMessage());
        try {
            later.initCause(new Fatal());
        } catch (IllegalStateException e) {
            System.out.println("initCause twice: IllegalStateException");
        }
    }

    static void catching() {
        Throwable[] throwables = {new Failure("f"), new AppException("a", 1), new Fatal(),
            new ArithmeticException("arith"), new Throwable("plain")};
        for (Throwable t : throwables) {
            StringBuilder log = new StringBuilder();
            try {
                try {
                    throw t;
                } catch (IllegalArgumentException | ArithmeticException e) {
                    log.append("multi-catch ").append(e);
                } catch (RuntimeException e) {
                    log.append("runtime ").append(e.getMessage());
                } catch (Exception e) {
                    log.append("checked ").append(e);
                } finally {
                    log.append(" (finally)");
                }
            } catch (Error e) {
                log.append(" error ").append(e);
            } catch (Throwable e) {
                log.append(" throwable ").append(e);
            }
            System.out.println(log);
        }
    }

    static void resources() {
        try (Resource a = new Resource("a", false); Resource b = new Resource("b", true)) {
            System.out.println("body " + a.name + b.name);
            throw new Failure("body");
        } catch (Failure e) {
            Throwable[] suppressed = e.getSuppressed();
            System.out.println("caught " + e.getMessage() + " suppressed " + suppressed.length + " "
                + suppressed[0].getMessage());
        }
        try (Resource c = new Resource("c", true)) {
            System.out.println("body " + c.name);
        } catch (IllegalStateException e) {
            System.out.println("caught " + e.getMessage() + " suppressed " + e.getSuppressed().length);
        }
    }

    public static void main(String[] args) {
        System.out.println("finallyOverridesReturn " + finallyOverridesReturn());
        System.out.println("finallyAfterReturn " + finallyAfterReturn() + " trace " + trace);
        System.out.println("finallySwallows " + finallySwallows());
        try {
            finallyReplaces();
        } catch (Failure e) {
            System.out.println("finallyReplaces " + e.getMessage());
        }
        trace = 0;
        order();
        causes();
        catching();
        resources();
        int local = 5;
        try {
            local = 6;
            deep(3);
        } catch (AppException e) {
            System.out.println("local after unwinding " + local + " " + e.getClass().getName());
        }
    }
}
