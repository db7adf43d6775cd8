#include "platform/child_process.h"

#include <algorithm>

#include "platform/system_services.h"

namespace ixo {

namespace {

enum PipeIndex { inputPipe = 0, outputPipe = 1, errorPipe = 2 };

// The three pipes of a child: read and write end of each.
struct ChildPipes {
  HANDLE read[3] = {};
  HANDLE write[3] = {};

  // The child's ends: it reads its input and writes its output and error.
  HANDLE childEnd(int i) const { return i == inputPipe ? read[i] : write[i]; }
  HANDLE parentEnd(int i) const { return i == inputPipe ? write[i] : read[i]; }

  void closeEnds(bool child) {
    for (int i = 0; i < 3; ++i) {
      HANDLE end = child ? childEnd(i) : parentEnd(i);
      if (end != nullptr) CloseHandle(end);
    }
  }
};

// Inheritable ends, so the child's can become its standard handles; the
// parent's are made non-inheritable at once.
bool createPipes(ChildPipes& pipes) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  for (int i = 0; i < 3; ++i) {
    if (!CreatePipe(&pipes.read[i], &pipes.write[i], &inherit, 0)) return false;
  }
  for (int i = 0; i < 3; ++i) SetHandleInformation(pipes.parentEnd(i), HANDLE_FLAG_INHERIT, 0);
  return true;
}

WideView viewOf(String* text) { return text != nullptr ? text->wideView() : WideView(); }

// Elements 1 .. n-1, each one command-line word, with one blank between
// each two: every element, empty or holding blanks, quotes or backslashes,
// reaches the child as one argument.
void joinArguments(const RefVector& arguments, TextBuffer& text) {
  for (int32_t i = 1; i < arguments.length; ++i) {
    if (i > 1) text.appendWide(u" ", 1);
    appendCommandWord(viewOf(static_cast<String*>(arguments.items()[i])), text);
  }
}

bool holdsNul(String* text) { return viewOf(text).holdsNul(); }

// A text for what the system cannot pass to a child unchanged, or null: a
// NUL would cut the program, an argument, the working directory or an
// environment entry short (and split the entry into two variables), and an
// entry that is empty or has no '=' would end the environment early or name
// no variable. Everything else the command line carries (appendCommandWord).
const WCHAR* refusedRequest(const ExecRequest& request) {
  const RefVector& arguments = *request.arguments;
  for (int32_t i = 0; i < arguments.length; ++i) {
    if (holdsNul(static_cast<String*>(arguments.items()[i]))) return u"Command holds a NUL character.";
  }
  if (holdsNul(request.directory)) return u"Working directory holds a NUL character.";
  if (request.environment == nullptr) return nullptr;
  for (int32_t i = 0; i < request.environment->length; ++i) {
    auto* entry = static_cast<String*>(request.environment->items()[i]);
    if (entry == nullptr) continue;
    if (holdsNul(entry)) return u"Environment entry holds a NUL character.";
    WideView text = viewOf(entry);
    if (std::find(text.text, text.text + text.length, u'=') == text.text + text.length) return u"Environment entry is not name=value.";
  }
  return nullptr;
}

}  // namespace

IoError* systemFailure(DWORD code, const WCHAR* defaultText) {
  auto* error = new IoError(systemErrorText(code, defaultText, -1));
  error->code = static_cast<int32_t>(code);
  return error;
}

// ---- ProcessWatcher ----

ProcessWatcher::ProcessWatcher(ChildProcess* child, HANDLE process)
    : child(child), process(process), cancelEvent(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

ProcessWatcher::~ProcessWatcher() {
  if (cancelEvent != nullptr) CloseHandle(cancelEvent);
}

void ProcessWatcher::run() {
  HANDLE objects[2] = {process, cancelEvent};
  WaitForMultipleObjects(2, objects, FALSE, INFINITE);
  EventLockGuard guard(lock);
  if (cancelled.flag == 0) {
    DWORD code = 0;
    GetExitCodeProcess(process, &code);
    if (code == STILL_ACTIVE) code = 0;
    Monitor& ended = child->ended;
    ended.enter();
    child->exitCode = static_cast<int32_t>(code);
    ended.setFlag(1);
    ended.exit();
  }
  child = nullptr;
  lock.signal();
}

void ProcessWatcher::cancel() {
  EventLockGuard guard(lock);
  cancelled.setFlag(1);
  SetEvent(cancelEvent);
  while (child != nullptr) lock.wait(-1);
}

// ---- ChildProcess ----

ChildProcess::ChildProcess(HANDLE process, HANDLE standardInput, HANDLE standardOutput, HANDLE standardError)
    : process(process != nullptr ? process : INVALID_HANDLE_VALUE),
      standardInput(standardInput),
      standardOutput(standardOutput),
      standardError(standardError) {}

ChildProcess::~ChildProcess() {
  if (watcher != nullptr) {
    watcher->cancel();
    watcher->dropRef();
  }
  if (process != INVALID_HANDLE_VALUE) CloseHandle(process);
}

HANDLE ChildProcess::pipeHandle(int32_t index) {
  switch (index) {
    case inputPipe:
      return standardInput;
    case outputPipe:
      return standardOutput;
    case errorPipe:
      return standardError;
    default:
      return INVALID_HANDLE_VALUE;
  }
}

bool ChildProcess::exitStatus(int32_t& code) {
  ended.enter();
  bool done = ended.flag != 0;
  code = exitCode;
  ended.exit();
  return done;
}

bool ChildProcess::waitFor(int64_t timeoutMillis, int32_t& code, bool& interrupted) {
  int result = ended.waitForFlag(timeoutMillis);
  interrupted = result < 0;
  return result == 1 && exitStatus(code);
}

void ChildProcess::kill() {
  if (process != INVALID_HANDLE_VALUE) TerminateProcess(process, 0xFFFFFFFFu);
}

ChildProcess* createChildProcess(HANDLE process, HANDLE standardInput, HANDLE standardOutput, HANDLE standardError) {
  auto* child = new ChildProcess(process, standardInput, standardOutput, standardError);
  child->watcher = new ProcessWatcher(child, child->process);
  // Without its cancel event the watcher could not be stopped short.
  if (child->watcher->cancelEvent == nullptr || !child->watcher->start(false)) {
    child->watcher->dropRef();
    child->watcher = nullptr;
  }
  return child;
}

ChildProcess* execProcess(const ExecRequest& request, IoError*& error) {
  error = nullptr;
  if (request.arguments == nullptr || request.arguments->length == 0) {
    error = new IoError(u"No command given!", -1);
    return nullptr;
  }
  if (const WCHAR* refused = refusedRequest(request)) {
    error = new IoError(refused, -1);
    return nullptr;
  }
  ChildPipes pipes;
  if (!createPipes(pipes)) {
    error = systemFailure(GetLastError(), u"Could not create pipes!");
    pipes.closeEnds(true);
    pipes.closeEnds(false);
    return nullptr;
  }
  TextBuffer arguments;
  joinArguments(*request.arguments, arguments);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = pipes.childEnd(inputPipe);
  startup.hStdOutput = pipes.childEnd(outputPipe);
  startup.hStdError = pipes.childEnd(errorPipe);
  PROCESS_INFORMATION started{};
  WideView program = viewOf(static_cast<String*>(request.arguments->items()[0]));
  bool ok = spawnProcess(program.text != nullptr ? program : WideView(u""), arguments.view(), request.environment,
                         viewOf(request.directory), startup, started);
  DWORD startError = GetLastError();
  pipes.closeEnds(true);
  if (!ok) {
    error = systemFailure(startError, u"Exec failed");
    pipes.closeEnds(false);
    return nullptr;
  }
  CloseHandle(started.hThread);
  return createChildProcess(started.hProcess, pipes.parentEnd(inputPipe), pipes.parentEnd(outputPipe),
                            pipes.parentEnd(errorPipe));
}

}  // namespace ixo
