// Test fixture of the tests that run code: the class-loading fixture with
// the machine's memory set up, the linker's and the interpreter's hooks
// installed and a native-method table of the machine's own natives plus the
// test's; everything put back afterwards.
#pragma once
#include <gtest/gtest.h>

#include "class_loading_fixture.h"
#include "vm/classes/linker.h"
#include "vm/classes/native_binding.h"
#include "vm/exec/interpreter.h"
#include "vm/heap/heap.h"
#include "vm/start/vm_memory.h"

namespace ixo::classtest {

class MachineTest : public ClassLoadingTest {
 protected:
  // The test's natives, bound beside the machine's own.
  void setUpMachine(NativeRows natives) {
    // Before the class-loading set-up, which keeps and puts back the class
    // area's growable flag that the memory set-up turns on.
    ASSERT_TRUE(initVmMemory(4000, 500000, 1 << 20));
    ClassLoadingTest::SetUp();
    savedLinkerHooks_ = linkerHooks();
    linkerHooks() = LinkerHooks{};
    savedBinding_ = nativeBinding();
    installLinkerHooks();
    installInterpreterHooks();
    installNativeBinding(NativeMethodTable({bindingNatives(), natives}));
  }

  void TearDown() override {
    heap().hooks = HeapHooks{};
    heap().pendingException = 0;
    heap().exceptionInHand = 0;
    releaseVmMemory();
    nativeBinding() = savedBinding_;
    linkerHooks() = savedLinkerHooks_;
    ClassLoadingTest::TearDown();
  }

 private:
  LinkerHooks savedLinkerHooks_{};
  NativeBinding savedBinding_;
};

}  // namespace ixo::classtest
