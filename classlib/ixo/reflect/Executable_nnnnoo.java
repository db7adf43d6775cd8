package ixo.reflect;

/** The natives that Method and Constructor share. */
public final class Executable_nnnnoo {
    private Executable_nnnnoo() {
    }
}
