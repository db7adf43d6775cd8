package ixo.fx;

/**
 * What a decode on the calling thread reads: the format code, the stream
 * and the destination. The machine reads the three fields by position.
 */
final class DecodeRequest {
    final int format;
    final Object stream;
    final Object destination;

    DecodeRequest(int format, Object stream, Object destination) {
        this.format = format;
        this.stream = stream;
        this.destination = destination;
    }
}
