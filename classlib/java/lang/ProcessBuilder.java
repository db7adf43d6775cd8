package java.lang;

import java.io.File;
import java.io.IOException;

/**
 * Starts child processes with a command and a working directory; the
 * child inherits the environment.
 */
public final class ProcessBuilder {
    private String[] command;
    private File directory;

    public ProcessBuilder(String... command) {
        this.command = command;
    }

    public ProcessBuilder command(String... command) {
        this.command = command;
        return this;
    }

    public File directory() {
        return directory;
    }

    public ProcessBuilder directory(File directory) {
        this.directory = directory;
        return this;
    }

    public Process start() throws IOException {
        String[] copy = (String[]) command.clone();
        return ixo.sys.NativeProcess_ZZZZZYa.start(copy, null, directory);
    }
}
