package ixo.net.rapi;

/**
 * Auxiliary requests of the device link that answer without a device
 * (operation 16 answers 1, the others 0); the request with data throws an
 * IOException "No RAPI support available.".
 */
public final class RapiAuxB {
    private RapiAuxB() {
    }
}
