// The natives through which the class library talks to the machine itself:
// ending the program, an explicit collection, the machine parameters and
// option flags, debug output and tracing switches, the uncaught-exception
// dialog, the splash and resident-instance controls, releasing
// native peers, opening resources as streams, and a few constant answers.
//
// Every one runs on the thread that holds the VmLock and returns at once;
// none is a blocking call. Arguments are the call's words (vm/classes/native_binding.h);
// Strings and objects arrive as handles, native objects as peer ids.
//
// The console build binds its own print native: bytes go raw to the
// standard output or error descriptor instead of being decoded for the
// console. vmNatives hands each build its rows.
#pragma once
#include <atomic>
#include <cstdint>
#include <vector>

#include "vm/classes/native_binding.h"

namespace ixo {

// The state these natives keep beside the launcher's settings. A plain
// record, so tests can save and put it back whole.
struct VmNativeState {
  // Set when the user answered No in the uncaught-exception dialog; the
  // dialog is never shown again.
  bool uncaughtDialogsSuppressed = false;
  // Machine parameter 10: kept for the language side only.
  bool parameter10 = false;
  // The event flag of each green thread, by context index: the Thread
  // object (or callback target) the flag was set for, 0 for none. A
  // context that is reused for another thread starts with the flag clear.
  std::vector<uint32_t> eventFlagOwners;
};

VmNativeState& vmNativeState();

// How long the window layer's event queues hold back events of a kind to
// merge them, in ms (machine parameters 100, 101 and 102). A negative
// interval switches holding off for that kind. Set by the parameter native
// on the SystemThread and read by the GUI thread, hence atomic.
struct HoldingIntervals {
  std::atomic<int32_t> mouseMove{2};
  std::atomic<int32_t> resize{10};
  std::atomic<int32_t> paint{20};
};
HoldingIntervals& holdingIntervals();

// The rows of this group for a build: the console build's print native
// differs.
NativeRows vmNatives(bool console);

// ---- The natives ----

// Exit code: sets the machine's exit flag and asks the host to exit with the
// code; returns once the host's loop has taken the request.
uint32_t nativeExit(uint32_t* args);
// One collection with the hard-collection flag set, which is put back
// afterwards.
uint32_t nativeGc(uint32_t* args);
// Flag: asks the resident instance to quit (set) or whether one exists
// (clear); the host's answer as 0 or 1.
uint32_t nativeCheckResidentVm(uint32_t* args);
// Mode, get flag: with the flag the rotation mode; without it stores a
// mode of 0 to 3 (others are ignored) and answers the mode in force.
uint32_t nativeRotationMode(uint32_t* args);
// Selector, array, offset, length: a byte[] decoded from UTF-8 or a char[]
// written to the console; anything else writes the empty text. The length
// counts elements from the offset; a negative length runs to the first zero
// element or the array's end. An offset or length beyond the array raises
// java/lang/ArrayIndexOutOfBoundsException and prints nothing.
uint32_t nativePrint(uint32_t* args);
// The console build's print: a byte[] goes raw to standard error when the
// selector is not 0, else to standard output; everything else as
// nativePrint.
uint32_t nativeConsolePrint(uint32_t* args);
// Code, argument: 0 writes a String argument and a line end to the
// console; 16 and 17 raise and lower the creation trace level (never below
// 0); 18 prints the running stack; 19 and 20 raise and lower the creation
// trace count of the class of a Class object (not java/lang/Class itself).
uint32_t nativeTraceControl(uint32_t* args);
// Thread name, message (Strings or null): unless suppressed, asks with the
// host's message box whether to go on showing such errors. Answers 1.
uint32_t nativeShowUncaughtException(uint32_t* args);
// Closes the splash screen.
uint32_t nativeDismissSplash(uint32_t* args);
// Object, value: stores the value into word 2 of an instance's body.
// Null raises java/lang/NullPointerException; an array, an instance
// without a second field or one whose second field is a reference,
// java/lang/IllegalArgumentException.
uint32_t nativeSetBodyWord2(uint32_t* args);
// Code, value, get flag: reads or changes a machine parameter.
uint32_t nativeVmParameter(uint32_t* args);
// Object: releases the peer whose id field 1 holds and clears the field.
uint32_t nativeReleasePeer(uint32_t* args);
// Peer id: the peer's reference count, 0 when the id names none.
uint32_t nativeNativeRefCount(uint32_t* args);
// Peer id: releases the peer when the id names one. Answers 1.
uint32_t nativeReleaseNativeObject(uint32_t* args);
// Unused word, name String, seekable flag: the peer id of a new stream
// over the named resource, 0 when there is none.
uint32_t nativeOpenResourceStream(uint32_t* args);
// Code: 1 answers whether the running green thread's event flag is clear,
// 2 sets it (both 0 outside a green thread); any other code whether a
// window event is due.
uint32_t nativeCheckEvents(uint32_t* args);
// Constant answers: 25, 1 and -1 (the last also for the stubs, one of
// which takes a String that it does not use).
uint32_t nativeConstant25(uint32_t* args);
uint32_t nativeConstantOne(uint32_t* args);
uint32_t nativeConstantMinusOne(uint32_t* args);
// Raises java/lang/UnsupportedOperationException without a message.
uint32_t nativeSystemUnsupported(uint32_t* args);
// The platform's time-zone description as a String, or null.
uint32_t nativeTimeZoneName(uint32_t* args);

}  // namespace ixo
