// JPEG decoding over the libjpeg 6b interface: the glue that feeds the
// library from a Stream, recovers from its errors, converts its sample rows
// to 0xAARRGGBB words and delivers the source window's part of them.
//
// libjpeg is used by one thread at a time: every decode holds the JPEG
// lock for its whole length, and calls the consumer with it held. A caller
// that owns the VmLock lets go of it while it waits for the JPEG lock and
// takes it back once it has the lock, so the order is always the JPEG lock
// before the VmLock (a worker's decode, holding the JPEG lock, may wait
// for the VmLock to reach language objects).
#pragma once

#include "gui/images/image_source.h"
#include "platform/stream.h"

namespace ixo {

// Decodes the stream. Header only: stores the size into the source and
// answers whether the image has 1 or 3 components (the consumer may be
// null). Otherwise delivers the window's rows, calls rowsComplete and
// answers true, also when the data ended early (libjpeg's "Premature end
// of JPEG file" warning). Every library error ("Empty input file", a
// corrupt stream, an unsupported format) is printed as libjpeg prints it
// and answers false, without rowsComplete.
bool decodeJpeg(ImageSource& source, Stream& stream, PixelConsumer* consumer, bool headerOnly);

}  // namespace ixo
