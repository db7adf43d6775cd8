package ixo.comm;

import ixo.io.PlatformInputStream;
import ixo.io.PlatformOutputStream;
import java.io.IOException;
import java.io.InputStream;
import java.io.OutputStream;

/**
 * A serial port, by name: "COM" and its number, with or without a final
 * ':'. Reads wait until at least one byte came; writes send everything.
 */
public final class SerialPort {
    /** Parity. */
    public static final int NO_PARITY = 0;
    public static final int ODD_PARITY = 1;
    public static final int EVEN_PARITY = 2;
    /** Flow control flags; -1 leaves RTS/CTS hand-shaking on alone. */
    public static final int HARDWARE_FLOW = 1;
    public static final int SOFTWARE_FLOW = 2;
    public static final int DSR_DTR_FLOW = 4;
    /** Purge flags: abort and clear the output or the input. */
    public static final int PURGE_OUTPUT_ABORT = 1;
    public static final int PURGE_INPUT_ABORT = 2;
    public static final int PURGE_OUTPUT = 4;
    public static final int PURGE_INPUT = 8;

    private final Serial_b port;
    private InputStream in;
    private OutputStream out;

    /** Opens the port (a baud rate of 0 is 9600); IOException when it cannot be opened. */
    public SerialPort(String name, int baud, int dataBits, int parity, int stopBits, int flowFlags, boolean purge)
            throws IOException {
        port = new Serial_b(Serial_b.open_c(name, baud, dataBits, parity, stopBits, flowFlags, purge));
    }

    /** The ports that can be opened now, separated by ';'. */
    public static String list() {
        return Serial_b.serialListPorts_F();
    }

    /** Whether the port can be opened now. */
    public static boolean test(String name) {
        return Serial_b.port_PP(name);
    }

    public static int maxPorts() {
        return Serial_b.serialMaxPorts_W();
    }

    /** The name of port n, "COM" n ":". */
    public static String portName(int n) {
        return Serial_b.serialPortName_m(n);
    }

    public synchronized InputStream getInputStream() throws IOException {
        if (in == null) {
            in = new PlatformInputStream(streamPeer(), port);
        }
        return in;
    }

    public synchronized OutputStream getOutputStream() throws IOException {
        if (out == null) {
            out = new PlatformOutputStream(streamPeer(), port);
        }
        return out;
    }

    private int streamPeer() throws IOException {
        return port.getStream(true);
    }

    /** False when the port did not take the flags (or is closed). */
    public boolean setFlowControl(int flags) {
        return port.setFlowControl(flags);
    }

    public void purge(int flags) {
        port.purge(flags);
    }

    public void close() {
        port.close_T();
    }
}
