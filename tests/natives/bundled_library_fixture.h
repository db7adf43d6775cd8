// Test fixture of the natives tests that run the bundled class library: the
// machine fixture with the build's classlib/ and the test's own classes on
// the class path, the array, string and Class natives bound (the boxes' class
// initialisers ask for their primitive types' Class objects), exceptions and
// interned Strings hooked in and String made by the library's class. A test
// calls a native by its description in tools/natives.tsv, or a static
// method of one of its classes.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../vm/machine_fixture.h"
#include "native_table_keys.h"
#include "natives/array_natives.h"
#include "natives/string_natives.h"
#include "vm/exec/exceptions.h"
#include "vm/exec/interpreter.h"
#include "vm/heap/class_objects.h"
#include "vm/heap/heap.h"
#include "vm/heap/native_access.h"
#include "vm/heap/string_intern.h"

namespace ixo::classtest {

inline const std::string kClassLibrary = std::string(IXO_BUILD_DIR) + "/classlib";

class BundledLibraryTest : public MachineTest {
 protected:
  // Call from SetUp with the suite's compiled classes.
  void setUpLibrary(const CompiledJava& java) {
    ASSERT_TRUE(java.compiled()) << "javac failed";
    extraClassPath_ = ";" + java.directory() + ";" + kClassLibrary;
    for (NativeRows rows : {arrayNatives(), stringNatives(), classObjectNatives()}) natives_.insert(natives_.end(), rows.begin(), rows.end());
    setUpMachine(NativeRows(natives_));
    installExceptionHooks();
    installStringInternHooks();
    savedStringClass_ = heap().stringClass;
    heap().stringClass = requireClass(view("java/lang/String"), 0);
    ASSERT_NE(heap().stringClass, nullptr);
  }

  void TearDown() override {
    heap().collectOnEveryAllocation = false;
    heap().stringClass = savedStringClass_;
    MachineTest::TearDown();
  }

  // Calls the native of that description directly.
  uint32_t native(const std::string& description, std::vector<uint32_t> args) {
    static const std::map<std::string, uint32_t> keys = readNativeTableKeys();
    auto key = keys.find(description);
    for (const NativeMethodEntry& entry : natives_) {
      if (key != keys.end() && entry.key == key->second) return entry.function(args.data());
    }
    ADD_FAILURE() << "no native " << description;
    return 0;
  }

  // Runs a static method of the class; the first result word.
  static uint32_t callStatic(const char* className, const char* name, const char* descriptor,
                             std::vector<uint32_t> args) {
    ClassRecord* owner = requireClass(view(className), 0);
    const MethodRecord* method = owner == nullptr ? nullptr : findMethod(owner, name, descriptor, nullptr);
    EXPECT_NE(method, nullptr) << name;
    if (method == nullptr) return 0;
    uint32_t result = 0;
    interpret(owner, const_cast<MethodRecord*>(method), args.data(), static_cast<uint32_t>(args.size()), &result);
    return result;
  }

  // Runs a static method with its arguments rooted across the call, which
  // may allocate and collect.
  static uint32_t callRooted(const char* className, const char* name, const std::string& descriptor,
                             std::vector<uint32_t> args) {
    for (uint32_t word : args) pushNativeRoot(word);
    uint32_t result = callStatic(className, name, descriptor.c_str(), args);
    for (size_t i = 0; i < args.size(); ++i) popNativeRoot();
    return result;
  }

  // A String of the text's bytes, and the text of a String ("<null>" for
  // null).
  static uint32_t javaString(const std::string& text) {
    return newStringFromBytes(text.data(), static_cast<int32_t>(text.size()));
  }
  static std::string javaText(uint32_t string) {
    WideView view = javaStringView(string);
    return view.text == nullptr ? "<null>" : std::string(view.text, view.text + view.length);
  }

  // The class of the pending exception, which is cleared; "" when nothing
  // was raised.
  static std::string raised() {
    std::string name = exceptionPending() ? pendingFailure().className : "";
    clearPendingException();
    return name;
  }

  std::vector<NativeMethodEntry> natives_;

 private:
  ClassRecord* savedStringClass_ = nullptr;
};

}  // namespace ixo::classtest
