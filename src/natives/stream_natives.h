// Native stream natives: the platform streams behind the class library's
// stream classes. A language stream object (ixo/io/PlatformStream_gggghhh)
// keeps its platform Stream's peer id (kind kStream) in field 1; one native
// performs every operation on it, selected by an operation code, another
// hands out standard input. (The file natives open file streams.)
//
// Every operation that may block runs on a native-call worker
// (vm/exec/native_call.h): the native copies what it needs out of the language
// objects, the worker touches only the handler and the stream, and the
// result is copied back under the VmLock. Other green threads run on
// meanwhile.
#pragma once
#include <cstdint>

#include "vm/classes/native_binding.h"

namespace ixo {

class Stream;

// Operation codes of the stream operation native.
enum StreamOperation : int32_t {
  kStreamClose = -1,
  kStreamSkip = 0,
  kStreamRead = 1,
  kStreamFlush = 10,
  kStreamWrite = 11,
  kStreamPosition = 20,
  kStreamSeek = 21,
  kStreamLength = 22,
  kStreamSetLength = 23,
};

// The console build's rows differ in the standard-stream native.
NativeRows streamNatives(bool console);

// Stream operation: (peer id, code, byte[] or null, offset, long count) ->
// long. A read or write with an array needs [offset, offset + count)
// inside it (else java/lang/ArrayIndexOutOfBoundsException, nothing
// transferred); without one it moves a single byte. Close releases the
// peer id; an id that names no stream (closed, forged) raises
// java/io/IOException "Stream is closed.", except close, which does
// nothing.
uint32_t nativeStreamOperation(uint32_t* args);
// Standard stream: selector 0 gives a new peer id of the process's one
// standard input stream (each id holds its own reference); any other
// selector 0.
uint32_t nativeGetStandardStream(uint32_t* args);
// The console build's standard stream: every call a new stream over the
// process's standard handle, selector 0 standard input (mode "r"), 1
// standard output, any other standard error (mode "w"), written without
// conversion. Closing one closes that standard handle for every stream
// over it and for the print native; its descriptor keeps a placeholder.
// 0 when the process has no such handle.
uint32_t nativeConsoleGetStandardStream(uint32_t* args);
// The process's standard input stream (made on first use, never released).
Stream* standardInputStream();

}  // namespace ixo
