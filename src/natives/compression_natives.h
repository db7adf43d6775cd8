// Inflater and deflater natives over zlib: the class library's inflater
// classes (ixo/util/zip/InflaterR, ixo/io/Inflateb) and deflater classes
// (ixo/util/zip/DeflaterR, ixo/io/Deflateb) keep an Inflater or Deflater
// (platform/inflater.h) as their peer and read its progress from plain
// fields that every native refreshes:
//
//   field 1     the peer id (0 for none)
//   field 2     state: 1 more to do, 2 needs input, 0 finished, 3 needs a
//               dictionary, -1 failed (also closed or never created)
//   field 3     remaining input bytes
//   fields 4-5  total input bytes consumed, a long in longWordOrder
//   fields 6-7  total output bytes produced, a long in longWordOrder
//   field 8     zlib's Adler-32 of the stream
//
// No native raises an exception of its own: failures show in the state
// field. Array ranges are checked first (NullPointerException,
// ArrayIndexOutOfBoundsException), and a failed check changes nothing.
#pragma once

#include "vm/classes/native_binding.h"

namespace ixo {

NativeRows compressionNatives();

}  // namespace ixo
