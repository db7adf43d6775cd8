// Bootstrap: turns the loaded containers and the class path into a running
// machine. It resolves the core classes by name, makes the Thread object
// that stands for the machine itself, reads the single-window option,
// starts the finaliser thread and hands the main class name and the
// program arguments to ixo/sys/RunMainThread, whose constructor starts the
// main green thread (which runs once the SystemThread runs passes).
//
// Runs once, on the start-up thread with the VmLock held, after the
// machine's memory has been set up.
#pragma once
#include <cstdint>

#include "platform/string.h"
#include "vm/base/core_classes.h"
#include "vm/classes/class_record.h"

namespace ixo {

// Fatal start-up codes the bootstrap sets (InterpreterState::startupErrorCode).
constexpr uint16_t kStartupCannotCreateApplication = 27;
constexpr uint16_t kStartupNoClassLibrary = 29;
// The machine's memory could not be set up.
constexpr uint16_t kStartupNoMemory = 5;
// The SystemThread could not be started.
constexpr uint16_t kStartupOutOfResources = 30;


// Installs the hooks through which class loading, the heap and the linker
// reach the interpreter, exceptions, monitors and interned strings
// (bootstrapVm does it once the memory is set up).
void installMachineHooks();
// Boots the machine for the main class (internal or dotted name, UTF-8)
// and the launcher's program arguments. Failures set the start-up error
// code and print why; the answer is always 0.
int32_t bootstrapVm(ByteView mainClass);
// The java/lang/Object method that serves a call on an array: the built-in
// method of that name and descriptor (toString, getClass, finalize,
// equals, hashCode, clone, the wait and notify forms), a native bound to
// the function the installed native table gives it
// (NativeMethodTable::objectBuiltins); null for any other signature, and
// for one that the table or Object itself lacks.
const MethodRecord* findObjectMethod(ByteView name, ByteView descriptor);

}  // namespace ixo
