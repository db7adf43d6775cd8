package ixo.net.rapi;

/**
 * Starts the remote server of a connected handheld device. This machine
 * has no device link: runMobileServer_jjjjjjj(program, prefix) always
 * throws an IOException.
 */
public final class Startuu {
    private Startuu() {
    }
}
