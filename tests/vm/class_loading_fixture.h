// Test fixture of the class-loading tests. Each test gets fresh class
// tables, no hooks and no pending failure (the process's are saved and
// restored), a growable class area, and class sources of its own: a
// container table and provider list whose class path is the test's
// directory of class files plus any directories the suite adds.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "../win32/scratch_directory.h"
#include "class_file_writer.h"
#include "vm/classes/class_file.h"
#include "vm/classes/class_record.h"
#include "vm/classes/class_source.h"
#include "vm/classes/pending_exception.h"
#include "vm/start/launcher.h"

namespace ixo::classtest {

inline ByteView view(const std::string& text) { return ByteView(text.data(), static_cast<int32_t>(text.size()), false); }
// Literals keep their text for good.
inline ByteView view(const char* literal) { return ByteView(literal); }
inline std::string text(ByteView view) { return std::string(view.text == nullptr ? "" : view.text, view.length); }

// Java sources, {file name, text} pairs, compiled by javac for Java 8 (with
// any further options) in a fresh directory under /tmp that goes away with
// the object. A suite makes one in SetUpTestSuite and drops it in
// TearDownTestSuite, so the compiler runs once for all its tests.
class CompiledJava {
 public:
  template <typename Sources>
  explicit CompiledJava(const Sources& sources, const std::string& options = "") {
    std::string command = "javac -Xlint:-options -source 8 -target 8 " + options + " -d " + scratch_.path();
    for (const auto& [file, source] : sources) {
      scratch_.write(file, source);
      command += " " + scratch_.path(file);
    }
    compiled_ = std::system((command + " >/dev/null 2>&1").c_str()) == 0;
  }

  bool compiled() const { return compiled_; }
  const std::string& directory() const { return scratch_.path(); }
  std::string path(const std::string& name) const { return scratch_.path(name); }

 private:
  ScratchDirectory scratch_;
  bool compiled_ = false;
};

class ClassLoadingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedTables_ = classTables();
    classTables() = ClassTables{};
    savedHooks_ = classHooks();
    classHooks() = ClassHooks{};
    clearPendingException();
    savedGrowable_ = classArea().growable;
    classArea().growable = true;
    savedProgramDirectory_ = startSettings().programDirectory;
    savedUserClassPath_ = startSettings().userClassPath;
    savedVmFlags_ = startSettings().vmFlags;
    startSettings().programDirectory = nullptr;
    std::filesystem::create_directories(classDirectory());
    std::string classPath = classDirectory() + extraClassPath_;
    startSettings().userClassPath = new String(classPath.c_str(), -1, true);
    containers_ = std::make_unique<Containers>(providers_);
    sources_ = std::make_unique<ClassSources>(*containers_, providers_);
    classTables().sources = sources_.get();
  }

  void TearDown() override {
    sources_.reset();
    containers_.reset();
    classTables() = savedTables_;
    classHooks() = savedHooks_;
    clearPendingException();
    classArea().growable = savedGrowable_;
    dropRefOf(startSettings().programDirectory);
    dropRefOf(startSettings().userClassPath);
    startSettings().programDirectory = savedProgramDirectory_;
    startSettings().userClassPath = savedUserClassPath_;
    startSettings().vmFlags = savedVmFlags_;
  }

  std::string classDirectory() const { return scratch_.path("classes"); }

  // Puts the class file where the class path finds it.
  void writeClass(const std::string& name, const std::string& bytes) {
    std::string path = classDirectory() + "/" + name + ".class";
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }

  // Defines the bytes (copied) for the loader.
  ClassRecord* define(const std::string& name, const std::string& bytes, uint32_t loader = 0) {
    ClassDefinition definition;
    definition.name = view(name);
    definition.bytes = reinterpret_cast<const uint8_t*>(bytes.data());
    definition.length = static_cast<int32_t>(bytes.size());
    definition.copy = true;
    definition.loader = loader;
    return defineClass(definition);
  }
  // Defines a class with no members.
  ClassRecord* defineEmpty(const std::string& name, const std::string& superName = "java/lang/Object",
                           uint32_t loader = 0) {
    return define(name, ClassWriter(name, superName).bytes(), loader);
  }

  // java/lang/Object (declaring finalize()V) and the exceptions that class
  // loading raises, so raises record their own class.
  void defineCoreClasses() {
    ClassWriter object("java/lang/Object", "");
    object.addMethod(0x0004, "finalize", "()V", {object.attribute("Code", object.codeBody("\xB1"))});
    ASSERT_NE(define("java/lang/Object", object.bytes()), nullptr);
    for (const char* name : {"java/lang/Throwable", "java/lang/LinkageError", "java/lang/NoClassDefFoundError",
                             "java/lang/ClassNotFoundException", "java/lang/SecurityException",
                             "java/lang/ClassCircularityError"}) {
      std::string superName = std::string(name) == "java/lang/Throwable" ? "java/lang/Object" : "java/lang/Throwable";
      ASSERT_NE(defineEmpty(name, superName), nullptr) << name;
    }
  }

  void expectPending(const std::string& className, const std::string& message) {
    ASSERT_TRUE(exceptionPending());
    EXPECT_EQ(pendingFailure().className, className);
    EXPECT_EQ(pendingFailure().message, message);
  }

  // Added to the class path after the test's directory: ";dir;dir".
  std::string extraClassPath_;
  ScratchDirectory scratch_;
  ResourceProviders providers_;
  std::unique_ptr<Containers> containers_;
  std::unique_ptr<ClassSources> sources_;

 private:
  ClassTables savedTables_;
  ClassHooks savedHooks_{};
  bool savedGrowable_ = false;
  String* savedProgramDirectory_ = nullptr;
  String* savedUserClassPath_ = nullptr;
  uint32_t savedVmFlags_ = 0;
};

}  // namespace ixo::classtest
