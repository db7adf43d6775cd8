#include "vm/exec/exceptions.h"

#include <algorithm>
#include <cassert>
#include <string>
#include <vector>

#include "platform/console.h"
#include "vm/classes/class_file.h"
#include "vm/classes/class_record.h"
#include "vm/classes/linker.h"
#include "vm/classes/pending_exception.h"
#include "vm/exec/interpreter.h"
#include "vm/heap/class_objects.h"
#include "vm/heap/exception_objects.h"
#include "vm/heap/heap.h"

namespace ixo {

namespace {

constexpr ByteView kSourceFileAttribute = classlib::name("SourceFile");

// One frame of the word stack: its method, its class (null for a built-in
// method running on an array) and the bytecode offset it is at (-1 when not
// known: a native, or a frame entered from native code).
struct Frame {
  const MethodRecord* method;
  const ClassRecord* owner;
  int64_t offset;
};

// The link index of the frame whose trailer ends at `depth`, from the size
// of its body (see interpreter.h).
uint32_t frameLinkIndex(const uint32_t* base, uint32_t depth, const MethodRecord* method) {
  uint32_t body = (method->accessFlags & kAccNative) != 0
                      ? kNativeCountWords + base[depth - kFrameTrailerWords - kNativeCountWords]
                      : uint32_t{method->maxLocals} + method->maxStack;
  return depth - kFrameTrailerWords - body - kLinkWords;
}

// Calls visit(frame) for every frame of the interpreter's stack, innermost
// first, until it answers false. The innermost frame is at currentPc; each
// caller is at the invoke instruction its callee's link records.
template <typename Visit>
void walkFrames(Visit visit) {
  const InterpreterState& state = interpreterState();
  const WordStack& stack = state.active != nullptr ? *state.active : state.stack;
  const uint32_t* base = stack.base;
  uint32_t depth = stack.depth;
  const uint8_t* pc = state.currentPc;
  int64_t callerOffset = -1;
  bool innermost = true;
  while (depth >= kLinkWords + kFrameTrailerWords) {
    const auto* method = decodeMetaRef<MethodRecord>(base[depth - 2]);
    const ClassRecord* owner = base[depth - 1] == 0 ? nullptr : decodeMetaRef<ClassRecord>(base[depth - 1]);
    int64_t offset = callerOffset;
    if (innermost) {
      bool inCode = method->code != nullptr && pc >= method->code && pc < method->code + method->codeLength;
      offset = inCode ? pc - method->code : -1;
    }
    if (!visit(Frame{method, owner, offset})) return;
    uint32_t linkIndex = frameLinkIndex(base, depth, method);
    assert(linkIndex < depth && "frames lie below each other");
    if (linkIndex >= depth) return;
    callerOffset = static_cast<int64_t>(base[linkIndex]) - 1;
    depth = linkIndex;
    innermost = false;
  }
}

// The line of the last LineNumberTable entry whose start pc is at most the
// offset; the entries are scanned in order up to the first that starts
// beyond it. 0 when none qualifies.
uint32_t lineAt(const MethodRecord* method, int64_t offset) {
  const uint8_t* table = method->lineNumbers;
  if (table == nullptr || offset < 0) return 0;
  uint32_t line = 0;
  for (uint32_t i = 0, count = bigEndian16(table); i < count; ++i) {
    const uint8_t* entry = table + 2 + 4 * i;
    if (bigEndian16(entry) > offset) break;
    line = bigEndian16(entry + 2);
  }
  return line;
}

ByteView sourceFileName(const ClassRecord* owner) {
  if (owner->attributes == nullptr) return ByteView();
  const uint8_t* attribute = findAttribute(owner, owner->attributes, kSourceFileAttribute);
  return attribute == nullptr ? ByteView() : owner->utf8At(bigEndian16(attribute));
}

void appendView(std::string& text, ByteView view) {
  if (view.text != nullptr && view.length > 0) text.append(view.text, static_cast<size_t>(view.length));
}

void appendFrameLine(std::string& text, const Frame& frame, bool prefixed) {
  if (prefixed) text += " \tat ";
  if (frame.owner == nullptr) {
    text += "<array>";
  } else {
    appendView(text, frame.owner->name());
  }
  text += '.';
  appendView(text, frame.method->owner->utf8At(frame.method->nameIndex));
  text += '(';
  if (frame.owner != nullptr) appendView(text, sourceFileName(frame.owner));
  if ((frame.method->accessFlags & kAccNative) != 0) {
    text += ":<native method>";
  } else if (uint32_t line = lineAt(frame.method, frame.offset); line != 0) {
    text += ':' + std::to_string(line);
  }
  text += ")\n";
}

// Writes the 8-bit text to the console through its UTF-8 decoding.
void writeConsole(const std::string& text) {
  WideText wide(text.data(), static_cast<int32_t>(text.size()));
  consoleWrite(WideView(wide.chars(), wide.length(), true));
}

// The text of the String field of a Throwable, cut to 8 bits; empty for a
// null field or none.
std::string narrowField(uint32_t throwable, uint32_t field) {
  const uint32_t* word = throwableField(throwable, field);
  return word == nullptr ? std::string() : narrowStringCopy(*word);
}

// A trace longer than kPrintedTraceLines lines, with more than a short
// rest after them, is cut after its last kept line end.
void cutPrintedTrace(std::string& trace) {
  size_t lineEnd = std::string::npos;
  for (int lines = 0; lines < kPrintedTraceLines; ++lines) {
    lineEnd = trace.find('\n', lineEnd + 1);
    if (lineEnd == std::string::npos) return;
  }
  if (trace.size() - lineEnd > kPrintedTraceSlack) trace.replace(lineEnd + 1, std::string::npos, "\t(more)...");
}

bool isEventDirection(const ClassRecord* thrown) {
  ClassRecord* quiet = findLoadedClass(kEventDirectionException);
  return quiet != nullptr && isAssignableFrom(const_cast<ClassRecord*>(thrown), quiet);
}

std::string uncaughtText(ByteView className, const std::string& message, std::string trace) {
  std::string text;
  appendView(text, className);
  text += ": " + message + "\n";
  if (trace.empty()) return text;
  cutPrintedTrace(trace);
  return text + trace.substr(1) + "\n";
}

}  // namespace

std::string stackTraceText(uint32_t skip, bool prefixed) {
  std::string text;
  uint32_t ordinal = 0;
  walkFrames([&](const Frame& frame) {
    if (ordinal++ >= skip) appendFrameLine(text, frame, prefixed);
    return true;
  });
  std::replace(text.begin(), text.end(), '/', '.');
  return text;
}

const ClassRecord* nativeCallerClass() {
  const MethodRecord* native = interpreterState().currentMethod;
  if (native == nullptr || (native->accessFlags & kAccNative) == 0) return nullptr;
  const ClassRecord* caller = nullptr;
  uint32_t frames = 0;
  walkFrames([&](const Frame& frame) {
    if (frames++ == 0) return frame.method == native;
    caller = frame.owner;
    return false;
  });
  return caller;
}

uint32_t captureStackTrace(uint32_t throwable, uint32_t skip) {
  if (throwable == 0) {
    writeConsole(stackTraceText(skip, false) + "\n");
    return 0;
  }
  if (throwableField(throwable, kThrowableTraceField) == nullptr || !pushNativeRoot(throwable)) return 0;
  std::string text = stackTraceText(skip, true);
  uint32_t trace = newStringFromBytes(text.data(), static_cast<int32_t>(text.size()));
  popNativeRoot();
  if (trace != 0) *throwableField(throwable, kThrowableTraceField) = trace;
  return trace;
}

std::string uncaughtExceptionText(uint32_t throwable) {
  uint32_t* body = checkedObjectBody(throwable);
  const ClassRecord* thrown = body == nullptr ? nullptr : bodyClass(body);
  if (thrown == nullptr || isEventDirection(thrown)) return std::string();
  return uncaughtText(thrown->name(), narrowField(throwable, kThrowableMessageField),
                      narrowField(throwable, kThrowableTraceField));
}

void printPendingException() {
  if (!exceptionPending()) return;
  std::string text;
  if (heap().pendingException != 0) {
    text = uncaughtExceptionText(heap().pendingException);
  } else {
    // Only recorded (no heap yet): the class name and message, no trace.
    const PendingFailure& failure = pendingFailure();
    ByteView name(failure.className.data(), static_cast<int32_t>(failure.className.size()), false);
    ClassRecord* thrown = findLoadedClass(name);
    if (thrown == nullptr || !isEventDirection(thrown)) text = uncaughtText(name, failure.message, std::string());
  }
  if (!text.empty()) writeConsole(text);
  clearPendingException();
}

bool checkPrivilegedCaller() {
  const ClassRecord* caller = nullptr;
  uint32_t ordinal = 0;
  // The native's own frame always has a system class: its caller decides.
  walkFrames([&](const Frame& frame) {
    if (ordinal++ == 0 || frame.owner == nullptr) return true;
    caller = frame.owner;
    return false;
  });
  if (caller != nullptr && (caller->vmFlags & kClassSystem) != 0 && caller != findLoadedClass(kReflectedMethod)) {
    return true;
  }
  raisePending(kSecurityException, kIllegalSecurityCallMessage);
  return false;
}

uint32_t classContext() {
  std::vector<ClassRecord*> classes;
  uint32_t ordinal = 0;
  walkFrames([&](const Frame& frame) {
    if (ordinal++ > 0) classes.push_back(const_cast<ClassRecord*>(frame.owner));
    return true;
  });
  return classArray(classes);
}

namespace {

// Throwable.fillInStackTrace(skip): the trace of the running frames again.
uint32_t nativeFillInStackTrace(uint32_t* args) {
  captureStackTrace(args[0], args[1]);
  return args[0];
}

// SecurityManager.getClassContext(), for privileged callers only.
uint32_t nativeClassContext(uint32_t*) { return checkPrivilegedCaller() ? classContext() : 0; }

constexpr NativeMethodEntry kExceptionNatives[] = {
    {0xd293ccd4, nativeFillInStackTrace, "(I)V", kInstanceNative},
    {0x6d5939a3, nativeClassContext, "()[Ljava/lang/Class;", kInstanceNative},
};

}  // namespace

NativeRows exceptionNatives() { return kExceptionNatives; }

void installExceptionHooks() {
  HeapHooks& hooks = heap().hooks;
  hooks.captureStackTrace = [](uint32_t throwable) { captureStackTrace(throwable, 0); };
  hooks.printStackTrace = [] { captureStackTrace(0, 0); };
  classHooks().callerClass = nativeCallerClass;
}

}  // namespace ixo
