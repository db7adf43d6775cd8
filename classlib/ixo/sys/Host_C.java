package ixo.sys;

/**
 * The host's services: locale data, text comparison and case, number
 * formats, message boxes and beeps. Its natives are declared from the
 * machine's table.
 */
public final class Host_C {
    private Host_C() {
    }
}
