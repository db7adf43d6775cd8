#include "natives/call_test_natives.h"

#include <string>

#include "ixo/native_interface.h"
#include "platform/console.h"
#include "platform/thread.h"
#include "vm/exec/native_call.h"
#include "vm/exec/native_interface.h"

namespace ixo {

namespace {

// The test's work: the start line, five seconds, the end line.
void printAndWait(int32_t value) {
  std::u16string number;
  for (char digit : std::to_string(value)) number += static_cast<char16_t>(digit);
  std::u16string starting = u"Starting: " + number + u"\n";
  std::u16string ending = u"Ending: " + number + u"\n";
  consoleWrite(WideView(starting.data(), static_cast<int32_t>(starting.size()), false));
  sleepFiveSeconds();
  consoleWrite(WideView(ending.data(), static_cast<int32_t>(ending.size()), false));
}

class NativeCallTestHandler : public NativeCallHandler {
 public:
  static constexpr uint32_t kPoolId = kNativeCallTestHandlerId;
  NativeCallTestHandler() : NativeCallHandler(kPoolId) {}

  void work() override { printAndWait(value); }
  void storeResult(uint32_t* words) override {
    words[0] = static_cast<uint32_t>(value);
    words[1] = 0;
  }

  int32_t value = 0;
};

// (a, b) -> a + b, after the wait on a worker.
uint32_t nativeCallTest(uint32_t* args) {
  auto* handler = takeNativeCallHandler<NativeCallTestHandler>();
  handler->interruptible = true;
  handler->value = static_cast<int32_t>(args[0] + args[1]);
  return handler->call();
}

// The direct form, a library native: slot 0 holds argument word 0 (and
// word 1), slot 1 argument word 2.
int32_t nativeCallTestDirect(IxoEnv*, IxoTarget, const IxoSlot* args) {
  int32_t value = static_cast<int32_t>((args[0].words[0] + args[1].words[0]) * 2);
  printAndWait(value);
  return value;
}

constexpr NativeMethodEntry kCallTestNatives[] = {
    {0x0f15e7cb, nativeCallTest, "(II)I", kStaticNative},
};

}  // namespace

NativeRows callTestNatives() { return kCallTestNatives; }

DirectForm callTestDirectForm() {
  // Kept under the slot's type like every library native; the library-native
  // call turns it back into the form of its return kind.
  return DirectForm{nativeCallTest, functionAs<NativeFunction>(nativeCallTestDirect)};
}

}  // namespace ixo
