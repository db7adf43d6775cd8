// Packs the class files of a container into the machine's packed class
// form (vm/classes/packed_class.h): one "_ClassPool_" entry with the class pool,
// its buckets, the shared UTF pool and every class pre-linked.
//
// The classes are read by the machine's own class-file definition and
// linked by the linker's method-table building, in a class table of their
// own (the machine's tables and hooks are saved and restored around the
// work), so a packed class has exactly the method order, virtual table,
// instance slots and reference map of the same class loaded from its file.
// Nothing is initialised. Every class that a class refers to must be among
// the packed classes: the packed form names classes by their index in the
// one class pool.
//
// The constant-pool indices of each class stay those of its file, so the
// bytecode is kept as it is; each index gets its 16-bit word: UTF pool
// indices for texts, class indices for classes (bit 15 and the UTF pool
// index of the descriptor for array types), (field number << 10) | class
// index for fields, data-area entries for numbers and member references
// (a method reference holds the class reference and the method's index in
// that class's method index space; arrays use java/lang/Object's).
//
// Refused with a message: more than 1023 classes, texts beyond the 16384
// that 14-bit words reach, constant-pool tags 15-20 (method handles and
// types, dynamic constants and invokedynamic, modules and packages), a
// field referred to whose number in its class is above 63, a method
// referred to that is not in its class's method index space, a code block
// more than 65535 bytes after its method record, and a class file whose
// name is not its class's.
#pragma once
#include <string>
#include <vector>

#include "tools/container_writer.h"

namespace ixo::tools {

// Replaces the class files among the entries (named "<class>.class") by a
// "_ClassPool_" entry holding them in packed form; other entries stay. No
// class files: nothing changes. False with the reason in error.
bool packClasses(std::vector<ImageEntry>& entries, std::string& error);

// writeContainerImage, with the name of the "_ClassPool_" entry padded with
// NULs so that its data starts on an 8-byte boundary of the image (the
// pool's alignment steps count from absolute addresses, and images are
// mapped at aligned addresses).
bool writePackedContainerImage(std::vector<ImageEntry> entries, std::string& image, std::string& error);

}  // namespace ixo::tools
