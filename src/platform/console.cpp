#include "platform/console.h"

#include "platform/error_text.h"
#include "win32/errors.h"
#include "win32/files.h"

namespace ixo {

constinit std::atomic<bool> consoleAllocated{false};
constinit std::atomic<PHANDLER_ROUTINE> registeredConsoleHandler{nullptr};

void allocateConsole() {
  if (consoleAllocated.load()) return;
  AllocConsole();
  PHANDLER_ROUTINE handler = registeredConsoleHandler.load();
  if (handler != nullptr) SetConsoleCtrlHandler(handler, TRUE);
  consoleAllocated.store(true);
}

void consoleWrite(WideView text) {
  Utf8Text bytes(text.text, text.length);
  allocateConsole();
  // Modified UTF-8 has no NUL byte, so the whole text goes out.
  if (bytes.bytes() != nullptr) _cputs(bytes.bytes());
}

void printLine(ByteView text) {
  WideText wide(text.text, text.length);
  consoleWrite(WideView(wide.chars(), wide.length(), true));
  consoleWrite(u"\n");
}

void printLineUtf8(const char* text) { printLine(ByteView(text)); }

int32_t ConsoleInputStream::readRaw(void* buffer, int32_t n) {
  if (!opened_) {
    allocateConsole();
    input_ = GetStdHandle(STD_INPUT_HANDLE);
    opened_ = true;
  }
  // A negative count would reach the system as a huge one.
  if (n <= 0) return -1;
  DWORD got = 0;
  if (!ReadConsoleA(input_, buffer, static_cast<DWORD>(n), &got, nullptr)) {
    error.setString(systemErrorText(GetLastError(), u"Error reading from console.", -1));
    return 0;
  }
  // Nothing read is the end of the input, not a failure.
  return got == 0 ? -1 : static_cast<int32_t>(got);
}

bool ConsoleInputStream::writeRaw(const void*, int32_t) {
  return error.setAndReturn(u"Can't write to this stream.", false);
}

}  // namespace ixo
