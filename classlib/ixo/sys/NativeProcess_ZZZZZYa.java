package ixo.sys;

import ixo.io.PlatformInputStream;
import ixo.io.PlatformOutputStream;
import java.io.File;
import java.io.IOException;
import java.io.InputStream;
import java.io.OutputStream;

/**
 * A child process of the machine: field 1 holds the peer id of the
 * platform process, whose exit value and destroy are the natives
 * themselves. Each element of the command reaches the child as one
 * argument, and the program is not searched on the PATH. The class name is the one whose hash the
 * natives' keys carry.
 */
public final class NativeProcess_ZZZZZYa extends Process {
    /** The peer id (field 1). */
    private int peer;
    private final OutputStream input;
    private final InputStream output;
    private final InputStream error;

    private NativeProcess_ZZZZZYa(String[] command, String[] environment, File directory) throws IOException {
        String where = directory == null ? null : directory.getPath();
        int[] ids = start(command, environment, where);
        output = new PlatformInputStream(ids[0]);
        input = new PlatformOutputStream(ids[1]);
        error = new PlatformInputStream(ids[2]);
        peer = ids[3];
    }

    /** A process the shell started, without pipes: its streams are empty. */
    NativeProcess_ZZZZZYa(int peer) {
        this.peer = peer;
        output = new java.io.ByteArrayInputStream(new byte[0]);
        error = new java.io.ByteArrayInputStream(new byte[0]);
        input = new java.io.ByteArrayOutputStream();
    }

    /**
     * Starts the command (with the parent's environment when none is given,
     * in its working directory when none is given). Checks the command as
     * the JDK does.
     */
    public static Process start(String[] command, String[] environment, File directory) throws IOException {
        if (command.length == 0) {
            throw new IndexOutOfBoundsException();
        }
        for (int i = 0; i < command.length; i++) {
            if (command[i] == null) {
                throw new NullPointerException();
            }
        }
        return new NativeProcess_ZZZZZYa(command, environment, directory);
    }

    private int[] start(String[] command, String[] environment, String directory) throws IOException {
        return exec_iiijjj(command, environment, null, directory);
    }

    public OutputStream getOutputStream() {
        return input;
    }

    public InputStream getInputStream() {
        return output;
    }

    public InputStream getErrorStream() {
        return error;
    }

    public int waitFor() throws InterruptedException {
        return waitFor(peer);
    }

    private int waitFor(int process) throws InterruptedException {
        return proce_q(process);
    }
}
