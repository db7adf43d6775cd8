package ixo.sys;

/**
 * The machine's test of blocking native calls: test_T(a, b)
 * prints "Starting: N", waits five seconds while other threads go on,
 * prints "Ending: N" and answers N.
 */
public final class BlockingTestf {
    private BlockingTestf() {
    }
}
