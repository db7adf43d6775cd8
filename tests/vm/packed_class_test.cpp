/*
 * Compares packed classes with ordinary class files. The suite compiles a few Java classes against
 * the bundled class library, packs them together with the library into one container image, and
 * shares that image across the tests. The main test checks that every class linked from the image
 * describes exactly as it does when loaded from its class file. Other tests cover first-reference
 * definition into pool slots, resolution of packed references and static constants, and native
 * binding for system classes. They also check the failures raised by damaged, circular, foreign,
 * forged or oversized pools. restart drops every loaded class and the pool, so a test can load
 * both ways in turn.
 */
#include "vm/packed_class.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "class_loading_fixture.h"
#include "tools/class_packer.h"
#include "vm/linker.h"

namespace ixo {
namespace {

using classtest::ClassLoadingTest;
using classtest::CompiledJava;
using classtest::text;
using classtest::view;

// The library's compiled classes serve as javac's boot class path and as packing input.
const std::string kClassLibrary = std::string(IXO_BUILD_DIR) + "/classlib";

// Compiled against the bundled class library and packed together with it.
constexpr const char* kJavaSources[][2] = {
    {"Shape.java",
     "public abstract class Shape implements Runnable {\n"
     "  protected int id; Object tag; long stamp; double weight; String name; int[] cells;\n"
     "  static int count; static Object shared;\n"
     "  static final int K = 42; static final long L = 0x1122334455667788L;\n"
     "  static final float F = 1.5f; static final double D = 2.5; static final String T = \"text\";\n"
     "  Shape(int id) { this.id = id; count++; }\n"
     "  public abstract double area();\n"
     "  public String toString() { return name; }\n"
     "  public void run() { secret(); }\n"
     "  private void secret() { stamp = 7L; }\n"
     "  static int guarded(int[] values) throws java.io.IOException, InterruptedException {\n"
     "    try { return values[3]; } catch (ArrayIndexOutOfBoundsException e) { return -1; } finally { count--; }\n"
     "  }\n"
     "  int[] copy(int[] a) { return (int[]) a.clone(); }\n"
     "  static Object grid() { return new Shape[2][3]; }\n"
     "  protected void finalize() {}\n"
     "  native int peek(long address, double scale);\n"
     "}\n"
     "class Circle extends Shape {\n"
     "  double r; Object extra;\n"
     "  Circle(double r) { super(1); this.r = r; }\n"
     "  public double area() { return 3.14 * r * r; }\n"
     "  public String toString() { return tag == null ? \"circle\" : name; }\n"
     "  int idOf() { return id; }\n"
     "}\n"
     "interface Named { String label(); static String prefix() { return \"n\"; } }\n"
     "class Tagged extends Circle implements Named {\n"
     "  int more; long wide; static final String T = \"tagged\";\n"
     "  Tagged() { super(2.0); }\n"
     "  public String label() { return Named.prefix(); }\n"
     "  public double area() { return 1.0; }\n"
     "  static long total(long a, long b, int c) { return a + b + c; }\n"
     "}\n"},
};
// The test's own classes, which classNames lists ahead of the library's.
const char* const kTestClasses[] = {"Shape", "Circle", "Named", "Tagged"};

// Interned Strings stand-in: one handle per text.
uint32_t handleOf(const std::string& value) {
  // Allocated once and never freed, so it outlives every test. Each new text gets the next number
  // counting from 100001, and a repeated text gets its first number back.
  static std::map<std::string, uint32_t>* handles = new std::map<std::string, uint32_t>;
  return handles->emplace(value, 100001 + static_cast<uint32_t>(handles->size())).first->second;
}

uint32_t internedHandle(ClassRecord* record, uint32_t index) {
  // Installed as the stringConstant class hook. String statics then hold a number per text that
  // tests can predict with handleOf.
  return handleOf(text(stringConstantText(record, index)));
}

std::string hex(const uint8_t* bytes, size_t length) {
  std::string out;
  char digits[4];
  for (size_t i = 0; i < length; ++i) {
    // Each byte becomes two lowercase hex digits. The 4-byte buffer leaves room for the
    // terminator.
    std::snprintf(digits, sizeof digits, "%02x", bytes[i]);
    out += digits;
  }
  return out;
}

// Packed pool words are stored low byte first, unlike the big-endian data read with bigEndian16.
uint16_t littleEndian16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

std::string memberText(ClassRecord* owner, uint16_t nameIndex, uint16_t descriptorIndex) {
  // A null owner, such as an unknown declaring class, reads as ?.
  return owner == nullptr ? "?" : text(owner->utf8At(nameIndex)) + text(owner->utf8At(descriptorIndex));
}

std::string memberText(ClassRecord* owner, const MethodRecord* method) {
  return method == nullptr ? "?" : memberText(owner, methodHead(method).nameIndex, methodHead(method).descriptorIndex);
}

// Field i of a class in either layout, as the linker passes fields on.
const FieldRecord* fieldAt(const ClassRecord* record, uint16_t i) {
  // Packed classes use a different record type. The cast lets fieldHead read both layouts alike.
  if (record->isPacked()) return reinterpret_cast<const FieldRecord*>(&record->packedFields[i]);
  return &record->fields[i];
}

// What linking decides about a class, in either layout: superclasses,
// flags, instance slots and reference map, virtual table, methods in
// table order with their code, exception tables and declared exceptions,
// fields with their slots and static constants.
std::string describe(ClassRecord* record) {
  std::ostringstream out;
  // kAccPacked and the pool-index bits are masked off because they differ between the two layouts,
  // while everything else must match.
  out << text(record->name()) << " access " << (record->accessFlags & ~kAccPacked) << " vm "
      << (record->vmFlags & ~kClassPoolIndexMask) << " refs " << record->referenceFlags << "\n supers";
  for (uint16_t k = 0; k < record->depth; ++k) out << " " << text(record->superclasses[k]->name());
  out << "\n slots " << record->instanceSlotCount << " map "
      << (record->referenceMap == nullptr ? "-" : hex(record->referenceMap, (record->instanceSlotCount + 7u) / 8))
      << "\n virtual " << record->inheritedVirtualCount << "/" << record->ownVirtualCount << ":";
  for (uint16_t i = 0; i < record->inheritedVirtualCount; ++i) out << " " << record->virtualTable[i];
  for (uint16_t i = 0; i < record->methodCount; ++i) {
    // The class's own methods follow the inherited virtual entries, so index inheritedVirtualCount
    // + i reaches its method i.
    const MethodRecord* method = methodAt(record, record->inheritedVirtualCount + i, nullptr);
    MethodHead head = methodHead(method);
    out << "\n method " << memberText(record, method) << " " << (head.accessFlags & ~kAccPacked) << " "
        << head.vmFlags << " " << head.parameterMask;
    if (record->isPacked()) {
      const auto& packed = record->packedMethods[i];
      const uint8_t* block = packedCodeBlock(packed);
      if (block == nullptr) continue;
      // The word at offset 4 of the block is the code length, and 8 header bytes precede the code.
      // A method without kMethodHasCode has only the tables after it.
      uint32_t codeLength = (packed.accessFlags & kMethodHasCode) != 0 ? 8 + bigEndian32(block + 4) : 0;
      out << " code " << hex(block, codeLength);
      const uint8_t* handlers = block + codeLength;
      out << " handlers";
      // The handler table begins with a big-endian count and holds four little-endian 16-bit
      // values per handler.
      for (uint32_t h = 0; h < 4 * bigEndian16(handlers); ++h) out << " " << littleEndian16(handlers + 2 + 2 * h);
      // Declared exceptions follow the handler table: 2 count bytes plus 8 bytes per handler.
      const uint8_t* declared = handlers + 2 + 8 * bigEndian16(handlers);
      if (bigEndian16(declared) != 0) out << " throws " << hex(declared + 2, 2 * bigEndian16(declared));
    } else {
      const MethodRecord& file = record->methods[i];
      // Methods with neither code nor declared exceptions print only their head, as a packed
      // method with no code block does.
      if (file.code == nullptr && (file.extra == nullptr || file.extra->exceptions == nullptr)) continue;
      // As in the packed branch, the word at offset 4 gives the code length and 8 header bytes
      // precede the code.
      out << " code " << (file.code == nullptr ? "" : hex(file.code, 8 + bigEndian32(file.code + 4)));
      out << " handlers";
      for (uint16_t h = 0; file.extra != nullptr && h < file.extra->exceptionCount; ++h) {
        const ExceptionEntry& entry = file.extra->exceptionTable[h];
        out << " " << entry.startPc << " " << entry.endPc << " " << entry.handlerPc << " " << entry.catchType;
      }
      const uint8_t* declared = file.extra == nullptr ? nullptr : file.extra->exceptions;
      if (declared != nullptr && bigEndian16(declared) != 0) {
        out << " throws " << hex(declared + 2, 2 * bigEndian16(declared));
      }
    }
  }
  for (uint16_t i = 0; i < record->fieldCount; ++i) {
    FieldHead head = fieldHead(fieldAt(record, i));
    out << "\n field " << memberText(record, head.nameIndex, head.descriptorIndex) << " "
        << (head.accessFlags & ~kAccPacked);
    // Instance fields are compared by slot, and static fields by the words in their storage.
    if ((head.accessFlags & kAccStatic) == 0) {
      out << " slot " << head.slot;
      continue;
    }
    const uint32_t* storage = record->isPacked() ? packedStaticStorage(record->packedFields[i])
                                                 : reinterpret_cast<const uint32_t*>(record->fields[i].staticStorage);
    out << " value " << storage[0];
    // Two-slot fields also print their second word, as longs and doubles need.
    if ((head.accessFlags & kFieldTwoSlots) != 0) out << " " << storage[1];
  }
  return out.str();
}

// The tag byte of the data-area entry that a packed pool word locates.
uint8_t dataTag(const ClassRecord* record, uint32_t index) {
  // The low 14 bits of the pool word locate a data-area entry, and its tag sits at byte 2 *
  // locator - 1. Locator 0 means there is no entry and reads as tag 0.
  uint32_t locator = littleEndian16(record->packedPoolWords + 2 * index) & 0x3FFF;
  return locator == 0 ? 0 : record->packedConstants[2 * locator - 1];
}

// The constant-pool tags of a class file, by index (0 where none begins).
std::vector<uint8_t> constantTags(const ClassRecord* record) {
  std::vector<uint8_t> tags(record->constantPoolCount);
  for (uint32_t i = 1; i < record->constantPoolCount; ++i) {
    const uint8_t* entry = record->constantEntry(i);
    tags[i] = entry == nullptr ? 0 : entry[0];
  }
  return tags;
}

// The class (among those named) that declares the field, and the field.
std::string fieldText(const FieldRecord* field, const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    // Classes that are not yet loaded are skipped rather than loaded. Fields match by record
    // address, so resolution must return the very record that the declaring class holds.
    ClassRecord* owner = findLoadedClass(view(name));
    for (uint16_t i = 0; owner != nullptr && i < owner->fieldCount; ++i) {
      FieldHead head = fieldHead(field);
      if (fieldAt(owner, i) == field) return name + "." + memberText(owner, head.nameIndex, head.descriptorIndex);
    }
  }
  return "?";
}

// What each constant of a class means, read through the linker in either
// layout (tags from the class file): texts, numbers, resolved classes and
// fields, and the method a method reference names.
std::string describeConstants(ClassRecord* record, const std::vector<uint8_t>& tags,
                              const std::vector<std::string>& names) {
  std::ostringstream out;
  for (uint32_t i = 1; i < tags.size(); ++i) {
    out << "\n " << i << ": ";
    // Tags follow class-file numbering: 1 text, 3 and 4 four-byte numbers, 5 and 6 eight-byte
    // ones, 7 class, 8 string, 9 field, 10 method, 12 name and type.
    switch (tags[i]) {
      case 1: out << text(record->utf8At(i)); break;
      case 3:
      case 4: out << constantValue(record, i); break;
      case 5:
      case 6: out << hex(constantPayload(record, i, 8), 8); break;
      case 7: {
        ClassRecord* resolved = resolveClassRef(record, i);
        // A class reference that resolves to no record prints as array in both layouts, so it
        // still compares.
        out << (resolved == nullptr ? "array" : text(resolved->name()));
        break;
      }
      case 8: out << text(stringConstantText(record, i)); break;
      case 9: {
        out << fieldText(resolveFieldRef(record, i), names);
        break;
      }
      case 10: {
        const uint8_t* payload = constantPayload(record, i, 4);
        // A class file's method reference prints by its own name and type. A packed one holds a
        // class index and a method index, so it is resolved and printed through its declaring
        // class.
        if (!record->isPacked()) {
          const uint8_t* nameAndType = record->constantEntry(bigEndian16(payload + 2));
          out << memberText(record, bigEndian16(nameAndType + 1), bigEndian16(nameAndType + 3));
          break;
        }
        ClassRecord* owner = resolveClassRef(record, bigEndian16(payload));
        // A class word that resolves to no record falls back to the class named by
        // classlib::kObject.
        if (owner == nullptr) owner = findClass(classlib::kObject, 0);
        ClassRecord* declaring = nullptr;
        const MethodRecord* method = methodAt(owner, bigEndian16(payload + 2), &declaring);
        out << memberText(declaring, method);
        break;
      }
      case 12: {
        const uint8_t* payload = constantPayload(record, i, 4);
        out << text(record->utf8At(bigEndian16(payload))) << text(record->utf8At(bigEndian16(payload + 2)));
        break;
      }
      default: break;
    }
  }
  return out.str();
}

class PackedClassTest : public ClassLoadingTest {
 protected:
  static void SetUpTestSuite() {
    // Compiled once per suite. If javac fails, packedImage stays empty and every SetUp fails,
    // naming packError.
    java = std::make_unique<CompiledJava>(kJavaSources, "-bootclasspath " + kClassLibrary);
    if (!java->compiled()) return;
    std::vector<tools::ImageEntry> entries;
    std::string error;
    // The library and the test classes go into one entry list, are packed together and are written
    // as a single image. The first failing step leaves its message in error.
    bool packed = tools::addDirectoryEntries(kClassLibrary, entries, error) &&
                  tools::addDirectoryEntries(java->directory(), entries, error) && tools::packClasses(entries, error) &&
                  tools::writePackedContainerImage(entries, packedImage, error);
    if (!packed) packError = error;
  }
  static void TearDownTestSuite() { java.reset(); }

  void SetUp() override {
    ASSERT_FALSE(packedImage.empty()) << "javac or packing failed: " << packError;
    // Both directories go on the class path, so loading from files finds the same classes that the
    // image holds.
    extraClassPath_ = ";" + kClassLibrary + ";" + java->directory();
    ClassLoadingTest::SetUp();
    // The pool and the linker hooks are process-wide. They are saved and replaced here with a
    // fresh pool and freshly installed hooks, then put back in TearDown.
    savedPool_ = packedClassPool();
    packedClassPool() = PackedClassPool{};
    savedLinker_ = linkerHooks();
    linkerHooks() = LinkerHooks{};
    installLinkerHooks();
    // String constants resolve through handleOf, which gives predictable numbers without a heap.
    classHooks().stringConstant = internedHandle;
  }
  void TearDown() override {
    packedClassPool() = savedPool_;
    linkerHooks() = savedLinker_;
    ClassLoadingTest::TearDown();
  }

  // Registers a copy of the image (living as long as the test) and makes
  // its class pool ready.
  void usePool(const std::string& image) {
    // images_ is a deque, so earlier images keep their addresses when new ones are pushed. The
    // registered containers point into them.
    images_.push_back(image);
    ASSERT_NE(containers_->registerImage(reinterpret_cast<const uint8_t*>(images_.back().data()),
                                         static_cast<int64_t>(images_.back().size()), nullptr),
              nullptr);
    // A non-null result is the pool's failure message.
    const WCHAR* fault = preparePackedClassPool(*containers_);
    ASSERT_EQ(fault, nullptr);
  }
  // The class index of a packed class, by the pool's bucket chain.
  uint32_t indexOf(const std::string& name) {
    const PackedClassPool& pool = packedClassPool();
    // Class indices run from 1 to highestIndex. The answer 0, for an absent name, is never a valid
    // index.
    for (uint32_t index = 1; index <= pool.highestIndex; ++index) {
      if (text(poolClassName(index)) == name) return index;
    }
    return 0;
  }
  // Where a pointer into the current pool lies in the registered image.
  size_t imageOffset(const void* address) {
    return static_cast<size_t>(static_cast<const char*>(address) - images_.back().data());
  }
  // Drops the classes and the pool, as at a fresh start.
  void restart() {
    // Replaces the class tables, pool, containers and sources with new ones, so the next load
    // starts with nothing defined or registered.
    classTables() = ClassTables{};
    classTables().sources = sources_.get();
    packedClassPool() = PackedClassPool{};
    containers_ = std::make_unique<Containers>(providers_);
    sources_ = std::make_unique<ClassSources>(*containers_, providers_);
    classTables().sources = sources_.get();
    clearPendingException();
  }

  static std::vector<std::string> classNames() {
    std::vector<std::string> names(std::begin(kTestClasses), std::end(kTestClasses));
    for (const auto& entry : std::filesystem::recursive_directory_iterator(kClassLibrary)) {
      std::string path = entry.path().lexically_relative(kClassLibrary).generic_string();
      // A path such as a/b/C.class becomes the class name a/b/C.
      if (path.ends_with(".class")) names.push_back(path.substr(0, path.size() - 6));
    }
    return names;
  }

  static inline std::unique_ptr<CompiledJava> java;
  static inline std::string packedImage;
  static inline std::string packError;
  std::deque<std::string> images_;

 private:
  PackedClassPool savedPool_;
  LinkerHooks savedLinker_{};
};

TEST_F(PackedClassTest, PackedClassesLinkExactlyAsTheirClassFilesDo) {
  std::vector<std::string> names = classNames();
  std::map<std::string, std::string> fromFiles;
  std::map<std::string, std::vector<uint8_t>> tags;
  // Every class is loaded from its file and its tags are recorded first. Descriptions come in a
  // second pass because fieldText only looks at classes already loaded.
  for (const std::string& name : names) {
    ClassRecord* record = findClass(view(name), 0);
    ASSERT_NE(record, nullptr) << name << ": " << pendingFailure().message;
    ASSERT_FALSE(record->isPacked());
    tags[name] = constantTags(record);
  }
  for (const std::string& name : names) {
    ClassRecord* record = findClass(view(name), 0);
    fromFiles[name] = describe(record) + describeConstants(record, tags[name], names);
    ASSERT_FALSE(exceptionPending()) << name << ": " << pendingFailure().message;
  }
  // The packed run drops everything loaded from files and uses the image alone. The class-file
  // tags are reused to read the packed constants.
  restart();
  usePool(packedImage);
  for (const std::string& name : names) {
    ClassRecord* record = findClass(view(name), 0);
    ASSERT_NE(record, nullptr) << name << ": " << pendingFailure().className << " " << pendingFailure().message;
    ASSERT_TRUE(record->isPacked()) << name;
    EXPECT_EQ(describe(record) + describeConstants(record, tags[name], names), fromFiles[name]);
    ASSERT_FALSE(exceptionPending()) << name << ": " << pendingFailure().message;
  }
}

TEST_F(PackedClassTest, AClassIsDefinedOnFirstReferenceAndKeptInItsSlot) {
  usePool(packedImage);
  PackedClassPool& pool = packedClassPool();
  uint32_t circle = indexOf("Circle");
  uint32_t shape = indexOf("Shape");
  ASSERT_NE(circle, 0u);
  // Before first use the slot holds packed data, marked by bit 0.
  EXPECT_EQ(pool.classSlots[circle] & 1, 1u);
  ClassRecord* record = containerClassAt(circle);
  ASSERT_NE(record, nullptr);
  // Defining replaces the slot with the record's reference and stores the class index in the
  // record's vmFlags.
  EXPECT_EQ(pool.classSlots[circle], toMetaRef(record));
  EXPECT_EQ(record->vmFlags & kClassPoolIndexMask, circle);
  // The superclass came along through its class-reference word.
  EXPECT_EQ(pool.classSlots[shape], toMetaRef(record->superclass()));
  EXPECT_EQ(containerClassAt(circle), record);
  EXPECT_EQ(findClass(view("Circle"), 0), record);
  EXPECT_EQ(findLoadedClass(view("Circle")), record);
  // Indices that name no class record.
  for (uint32_t index : {0u, circle | 0x8000u, pool.highestIndex + 1}) EXPECT_EQ(containerClassAt(index), nullptr);
  EXPECT_EQ(findClass(view("NotPacked"), 0), nullptr);
}

TEST_F(PackedClassTest, ReferencesOfAPackedClassResolveThroughTheirWords) {
  usePool(packedImage);
  ClassRecord* circle = findClass(view("Circle"), 0);
  ASSERT_NE(circle, nullptr);
  // Circle's reference to name, field 4 of Shape that declares it, is the
  // word (4 << 10) | Shape's class index.
  uint32_t wanted = (4u << 10) | indexOf("Shape");
  bool found = false;
  for (uint32_t index = 1; index < circle->constantPoolCount && !found; ++index) {
    if (littleEndian16(circle->packedPoolWords + 2 * index) != wanted) continue;
    const FieldRecord* field = resolveFieldRef(circle, index);
    ASSERT_NE(field, nullptr);
    found = text(circle->superclass()->utf8At(fieldHead(field).nameIndex)) == "name";
  }
  EXPECT_TRUE(found);
  // Named.prefix() is static: invokestatic reaches it through its class and
  // method index, not by name.
  ClassRecord* tagged = findClass(view("Tagged"), 0);
  ASSERT_NE(tagged, nullptr);
  ClassRecord* named = findClass(view("Named"), 0);
  found = false;
  for (uint32_t index = 1; index < tagged->constantPoolCount && !found; ++index) {
    const uint8_t* payload = constantPayload(tagged, index, 4);
    // Only entries with data tag 11 are examined. Their payload is a class index followed by a
    // method index.
    if (payload == nullptr || dataTag(tagged, index) != 11) continue;
    ASSERT_EQ(resolveClassRef(tagged, bigEndian16(payload)), named);
    const MethodRecord* method = methodAt(named, bigEndian16(payload + 2), nullptr);
    ASSERT_NE(method, nullptr);
    found = text(named->utf8At(methodHead(method).nameIndex)) == "prefix";
  }
  EXPECT_TRUE(found);
  // Statics with a ConstantValue hold their constant once defined: ints
  // and floats in one word, longs and doubles low word first, Strings as
  // the interned String.
  ClassRecord* shapeClass = circle->superclass();
  std::map<std::string, std::vector<uint32_t>> statics;
  for (uint16_t i = 0; i < shapeClass->fieldCount; ++i) {
    const PackedFieldRecord& field = shapeClass->packedFields[i];
    if ((field.accessFlags & kAccStatic) == 0) continue;
    const uint32_t* storage = packedStaticStorage(field);
    statics[text(shapeClass->utf8At(field.nameIndex))] = {storage[0], storage[1]};
  }
  EXPECT_EQ(statics["K"][0], 42u);
  // 0x1122334455667788 is stored low word first: 0x55667788, then 0x11223344.
  EXPECT_EQ(statics["L"], (std::vector<uint32_t>{0x55667788u, 0x11223344u}));
  // 1.5f has the bit pattern 0x3FC00000, and 2.5 has the high word 0x40040000 with a zero low
  // word.
  EXPECT_EQ(statics["F"][0], 0x3FC00000u);
  EXPECT_EQ(statics["D"], (std::vector<uint32_t>{0u, 0x40040000u}));
  // The interned text comes from handleOf, so the same call predicts the stored value.
  EXPECT_EQ(statics["T"][0], handleOf("text"));
  const PackedFieldRecord* taggedText = nullptr;
  for (uint16_t i = 0; i < tagged->fieldCount; ++i) {
    if (text(tagged->utf8At(tagged->packedFields[i].nameIndex)) == "T") taggedText = &tagged->packedFields[i];
  }
  ASSERT_NE(taggedText, nullptr);
  EXPECT_EQ(packedStaticStorage(*taggedText)[0], handleOf("tagged"));
}

// Every native bound through findMarker resolves to this function, so a bound slot is easy to
// recognise.
uint32_t markerNative(uint32_t*) { return 7; }

NativeFunction findMarker(const ClassRecord*, ByteView, ByteView) { return markerNative; }

TEST_F(PackedClassTest, NativesOfSystemClassesAreBoundIntoTheNativeTable) {
  usePool(packedImage);
  packedClassPool().findNative = findMarker;
  int bound = 0;
  for (const std::string& name : classNames()) {
    ClassRecord* record = findClass(view(name), 0);
    ASSERT_NE(record, nullptr) << name;
    bool system = (record->vmFlags & kClassSystem) != 0;
    for (uint16_t i = 0; i < record->methodCount; ++i) {
      const PackedMethodRecord& method = record->packedMethods[i];
      if ((method.accessFlags & kAccNative) == 0) continue;
      // System classes have their natives bound when they are defined, and other classes keep a
      // null slot.
      EXPECT_EQ(*packedNativeSlot(method), system ? markerNative : nullptr) << name;
      bound += system ? 1 : 0;
    }
  }
  // Makes sure some native was actually checked, so the loop is not empty.
  EXPECT_GT(bound, 0);
}

// Damaged packed data fails the class with the place of the damage, and
// the class slot names the packed data again.
TEST_F(PackedClassTest, DamagedClassesFailWithTheirOffset) {
  usePool(packedImage);
  ClassRecord* shape = findClass(view("Shape"), 0);
  ASSERT_NE(shape, nullptr);
  // at gives an offset within the image. within gives an offset from the start of the class data,
  // which is what the messages report.
  auto at = [&](const void* address) { return imageOffset(address); };
  auto within = [&](const void* address) {
    return static_cast<size_t>(static_cast<const uint8_t*>(address) - shape->classData);
  };
  auto fieldNamed = [&](const std::string& name) {
    for (uint16_t i = 0; i < shape->fieldCount; ++i) {
      if (text(shape->utf8At(shape->packedFields[i].nameIndex)) == name) return &shape->packedFields[i];
    }
    return static_cast<const PackedFieldRecord*>(nullptr);
  };
  auto methodNamed = [&](const std::string& name) {
    for (uint16_t i = 0; i < shape->methodCount; ++i) {
      if (text(shape->utf8At(shape->packedMethods[i].nameIndex)) == name) return &shape->packedMethods[i];
    }
    return static_cast<const PackedMethodRecord*>(nullptr);
  };
  const PackedFieldRecord* instance = fieldNamed("id");
  const PackedFieldRecord* statik = fieldNamed("count");
  const PackedMethodRecord* native = methodNamed("peek");
  const PackedMethodRecord* coded = methodNamed("guarded");
  ASSERT_TRUE(instance != nullptr && statik != nullptr && native != nullptr && coded != nullptr);
  size_t start = at(shape->classData);
  // Each case overwrites bytes at an image offset and names the expected LinkageError text. Damage
  // inside a member is reported at that member record's offset. The reported byte can differ from
  // the one written, as in the case at 12.
  const struct {
    size_t offset;
    std::string bytes;
    std::string message;
  } cases[] = {
      {start + 8, "\x03\xFF", "Shape - packed class corrupt at byte 8"},
      {start + 12, "\xFF\xFF", "Shape - packed class corrupt at byte 14"},
      {at(&instance->slot), "\xC8\x00", "Shape - packed class corrupt at byte " + std::to_string(within(instance))},
      {at(&statik->slot), "\xFF\xFF", "Shape - packed class corrupt at byte " + std::to_string(within(statik))},
      {at(&native->nativeIndex), "\xFF\xFF",
       "Shape - packed class corrupt at byte " + std::to_string(within(native))},
      {at(packedCodeBlock(*coded)) + 4, "\x7F\xFF\xFF\xFF",
       "Shape - packed class corrupt at byte " + std::to_string(within(coded))},
      {start, "CAFE", "Shape - packed class corrupt at byte 0"},
  };
  uint32_t index = indexOf("Shape");
  for (const auto& c : cases) {
    // Each case starts from an undamaged copy and a fresh pool, so damage cannot carry from one
    // case to the next.
    std::string image = packedImage;
    image.replace(c.offset, c.bytes.size(), c.bytes);
    restart();
    usePool(image);
    // The second attempt shows that a failure is not kept as a class. The slot still holds packed
    // data, and definition fails again with the same message.
    for (int attempt = 0; attempt < 2; ++attempt) {
      EXPECT_EQ(containerClassAt(index), nullptr) << c.message;
      expectPending("java/lang/LinkageError", c.message);
      EXPECT_EQ(packedClassPool().classSlots[index] & 1, 1u);
      EXPECT_EQ(findLoadedClass(view("Shape")), nullptr);
      clearPendingException();
    }
  }
}

TEST_F(PackedClassTest, AClassThatIsItsOwnSuperclassIsRefused) {
  usePool(packedImage);
  ClassRecord* shape = findClass(view("Shape"), 0);
  ASSERT_NE(shape, nullptr);
  // The superclass index sits 4 bytes after the pool. The pool word at that index is overwritten,
  // low byte first, with Shape's own class index.
  uint32_t superIndex = bigEndian16(shape->afterPool + 4);
  size_t word = imageOffset(shape->packedPoolWords + 2 * superIndex);
  uint32_t index = indexOf("Shape");
  std::string image = packedImage;
  image[word] = static_cast<char>(index);
  image[word + 1] = static_cast<char>(index >> 8);
  restart();
  usePool(image);
  // Loading Circle needs Shape as its superclass, and Shape now names itself.
  EXPECT_EQ(findClass(view("Circle"), 0), nullptr);
  expectPending("java/lang/LinkageError", "Shape - class circularity");
}

TEST_F(PackedClassTest, OnlyTheSystemLoaderDefinesPackedClasses) {
  usePool(packedImage);
  ClassRecord* shape = findClass(view("Shape"), 0);
  ASSERT_NE(shape, nullptr);
  ClassDefinition definition;
  definition.name = view("Other");
  definition.bytes = shape->classData;
  definition.length = 64;
  // Packed bytes are refused for any loader other than 0.
  definition.loader = 100123;
  EXPECT_EQ(defineClass(definition), nullptr);
  expectPending("java/lang/LinkageError", "Other - packed classes belong to the system loader");
  // Packed bytes outside the pool in force are refused too.
  std::string copy(reinterpret_cast<const char*>(shape->classData), 64);
  definition.bytes = reinterpret_cast<const uint8_t*>(copy.data());
  definition.loader = 0;
  EXPECT_EQ(defineClass(definition), nullptr);
  expectPending("java/lang/LinkageError", "Other - packed class outside the class pool");
}

// A class slot in the image without bit 0 names no packed data; it was
// once taken for a defined class's record wherever it pointed.
TEST_F(PackedClassTest, ASlotThatNamesNoPackedDataHoldsNoClass) {
  uint32_t index = 0;
  {
    usePool(packedImage);
    index = indexOf("Shape");
    ASSERT_NE(index, 0u);
  }
  MetaRef forged = 0;
  while (forged == 0) forged = toMetaRef(classArea().allocate(sizeof(ClassRecord)));
  restart();
  images_.push_back(packedImage);
  ASSERT_NE(containers_->registerImage(reinterpret_cast<const uint8_t*>(images_.back().data()),
                                       static_cast<int64_t>(images_.back().size()), nullptr),
            nullptr);
  // The forged reference is written over Shape's slot, low byte first, before the pool is
  // prepared.
  auto* slot = const_cast<uint8_t*>(containers_->packedClassTable + 4 * index);
  for (int i = 0; i < 4; ++i) slot[i] = static_cast<uint8_t>(forged >> (8 * i));
  ASSERT_EQ(preparePackedClassPool(*containers_), nullptr);
  EXPECT_EQ(containerClassAt(index), nullptr);
  EXPECT_EQ(requireClass(view("Shape"), 0), nullptr);
  expectPending("java/lang/NoClassDefFoundError", "Shape");
}

TEST_F(PackedClassTest, APoolWithMoreThan1023ClassesCannotBeUsed) {
  images_.push_back(packedImage);
  ASSERT_NE(containers_->registerImage(reinterpret_cast<const uint8_t*>(images_.back().data()),
                                       static_cast<int64_t>(images_.back().size()), nullptr),
            nullptr);
  // The highest class index becomes 1024; the fixed tables still fit.
  uint8_t* highest = const_cast<uint8_t*>(containers_->classPool.data);
  highest[0] = 0x00;
  highest[1] = 0x04;
  // Preparation refuses the pool with this message and leaves it not ready, so no index resolves.
  EXPECT_EQ(std::u16string(preparePackedClassPool(*containers_)), u"The class pool holds more than 1023 classes.");
  EXPECT_FALSE(packedClassPool().ready());
  EXPECT_EQ(containerClassAt(1), nullptr);
}

}  // namespace
}  // namespace ixo
