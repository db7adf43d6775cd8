#include "vm/classes/packed_class.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "../class_loading_fixture.h"
#include "tools/class_packer.h"
#include "vm/classes/linker.h"

namespace ixo {
namespace {

using classtest::ClassLoadingTest;
using classtest::ClassWriter;
using classtest::CompiledJava;
using classtest::text;
using classtest::view;

const std::string kClassLibrary = std::string(IXO_BUILD_DIR) + "/classlib";

// Compiled against the bundled class library and packed together with it,
// except the classes of kClassFileOnly, which stay on the class path.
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
    {"Calls.java",
     "class Caller extends Circle {\n"
     "  Caller() { super(3.0); }\n"
     "  public String toString() { return super.toString(); }\n"
     "  static String plain(Object o) { return o.toString(); }\n"
     "  double sizes(Shape s, Circle c, Tagged t) {\n"
     "    return s.area() + c.area() + t.area() + helper(2) + hidden() + Tagged.total(1L, 2L, 3);\n"
     "  }\n"
     "  String texts(Tagged t, Named n, Runnable r) {\n"
     "    r.run();\n"
     "    return t.toString() == null ? n.label() : Named.prefix();\n"
     "  }\n"
     "  static int helper(int x) { return x; }\n"
     "  private int hidden() { return 1; }\n"
     "  static Object kind() { return Shape.class; }\n"
     "}\n"
     "interface Greeter { String greet(); default String hello() { return greet(); } }\n"
     "abstract class Partial implements Greeter { String twice() { return greet(); } }\n"
     "abstract class Deeper extends Partial { String thrice() { return greet(); } }\n"
     "class Plain extends Deeper { public String greet() { return \"plain\"; } }\n"
     "class Polite implements Greeter {\n"
     "  public String greet() { return \"polite\"; }\n"
     "  public String hello() { return Greeter.super.hello(); }\n"
     "}\n"
     "class User {\n"
     "  static String use(Partial p, Deeper d, Greeter g) {\n"
     "    return p.greet() == null ? d.greet() : g.hello() == null ? p.hello() : g.greet();\n"
     "  }\n"
     "}\n"
     "class Leaf extends Circle {\n"
     "  Leaf() { super(4.0); }\n"
     "  public double area() { return 2.0; }\n"
     "  public String toString() { return \"leaf\"; }\n"
     "  void extra() {}\n"
     "}\n"
     "class Square extends Shape { Square() { super(5); } public double area() { return 25.0; } }\n"},
};
const char* const kTestClasses[] = {"Shape",   "Circle",  "Named",  "Tagged", "Caller",
                                    "Greeter", "Partial", "Deeper", "Plain",  "Polite", "User"};
// Class files that extend packed classes.
const char* const kClassFileOnly[] = {"Leaf", "Square"};

// Interned Strings stand-in: one handle per text.
uint32_t handleOf(const std::string& value) {
  static std::map<std::string, uint32_t>* handles = new std::map<std::string, uint32_t>;
  return handles->emplace(value, 100001 + static_cast<uint32_t>(handles->size())).first->second;
}

uint32_t internedHandle(ClassRecord* record, uint32_t index) {
  return handleOf(text(stringConstantText(record, index)));
}

std::string hex(const uint8_t* bytes, size_t length) {
  std::string out;
  char digits[4];
  for (size_t i = 0; i < length; ++i) {
    std::snprintf(digits, sizeof digits, "%02x", bytes[i]);
    out += digits;
  }
  return out;
}

uint16_t littleEndian16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// "Owner.name descriptor" of a field or method record; "?" for none.
template <typename Member>
std::string memberText(const Member* member) {
  if (member == nullptr) return "?";
  const ClassRecord* owner = member->owner;
  return text(owner->name()) + "." + text(owner->utf8At(member->nameIndex)) +
         text(owner->utf8At(member->descriptorIndex));
}

// The name and descriptor of a field or method reference.
std::string nameAndTypeText(const ClassRecord* record, uint32_t index) {
  ByteView name;
  ByteView descriptor;
  return memberNameAndType(record, index, name, descriptor) ? text(name) + text(descriptor) : "?";
}

// "Class.name descriptor" of a method reference: the class it names (its
// index leads the payload in both forms) and its name and type.
std::string referenceText(ClassRecord* record, uint32_t index) {
  const uint8_t* payload = constantPayload(record, index, 2);
  if (payload == nullptr) return "?";
  ClassRecord* named = resolveClassRef(record, bigEndian16(payload));
  return (named == nullptr ? "array" : text(named->name())) + "." + nameAndTypeText(record, index);
}

bool isMethodReference(const ClassRecord* record, uint32_t index) {
  uint8_t tag = constantTag(record, index);
  return tag == kTagMethodref || tag == kTagInterfaceMethodref;
}

// The index of the method reference that referenceText gives as `reference`;
// 0 when the class has none.
uint32_t methodReferenceIndex(ClassRecord* record, const std::string& reference) {
  for (uint32_t index = 1; index < record->constantPoolCount; ++index) {
    if (isMethodReference(record, index) && referenceText(record, index) == reference) return index;
  }
  return 0;
}

// What linking decides about a class, in either form: superclasses, flags,
// instance slots and reference map, virtual table, methods in table order
// with their code, exception tables and declared exceptions, the dispatch
// array, fields with their slots and static constants.
std::string describe(ClassRecord* record) {
  std::ostringstream out;
  out << text(record->name()) << " access " << (record->accessFlags & ~kAccPacked) << " vm "
      << (record->vmFlags & ~kClassPoolIndexMask) << " refs " << record->referenceFlags << "\n supers";
  for (uint16_t k = 0; k < record->depth; ++k) out << " " << text(record->superclasses[k]->name());
  out << "\n slots " << record->instanceSlotCount << " map "
      << (record->referenceMap == nullptr ? "-" : hex(record->referenceMap, (record->instanceSlotCount + 7u) / 8))
      << "\n virtual " << record->inheritedVirtualCount << "/" << record->ownVirtualCount << ":";
  for (uint16_t i = 0; i < record->inheritedVirtualCount; ++i) out << " " << record->virtualTable[i];
  for (uint16_t i = 0; i < record->methodCount; ++i) {
    const MethodRecord& method = record->methods[i];
    out << "\n method " << memberText(&method) << " " << (method.accessFlags & ~kAccPacked) << " " << method.vmFlags
        << " " << method.parameterMask << " at " << method.virtualIndex;
    if (method.hasCode()) {
      out << " code " << method.maxStack << " " << method.maxLocals << " " << hex(method.code, method.codeLength);
    }
    for (uint16_t h = 0; h < method.exceptionCount; ++h) {
      const ExceptionEntry& entry = method.exceptionTable[h];
      out << " handler " << entry.startPc << " " << entry.endPc << " " << entry.handlerPc << " " << entry.catchType;
    }
    const uint8_t* declared = method.declaredExceptions;
    if (declared != nullptr && bigEndian16(declared) != 0) {
      out << " throws " << hex(declared + 2, 2 * bigEndian16(declared));
    }
  }
  out << "\n dispatch";
  for (uint32_t i = 0; i < record->dispatchCount(); ++i) {
    out << " " << memberText(decodeMetaRef<const MethodRecord>(record->dispatch[i]));
  }
  for (uint16_t i = 0; i < record->fieldCount; ++i) {
    const FieldRecord& field = record->fields[i];
    out << "\n field " << memberText(&field) << " " << (field.accessFlags & ~kAccPacked);
    if ((field.accessFlags & kAccStatic) == 0) {
      out << " slot " << field.slot;
      continue;
    }
    const auto* storage = reinterpret_cast<const uint32_t*>(field.staticStorage);
    out << " value " << storage[0];
    if ((field.accessFlags & kFieldTwoSlots) != 0) out << " " << storage[1];
  }
  return out.str();
}

// What each constant of a class means, read through the linker in either
// form: its tag, texts and numbers, the word ldc pushes, resolved classes,
// fields and methods, and the name and type of each member reference.
std::string describeConstants(ClassRecord* record) {
  std::ostringstream out;
  for (uint32_t i = 1; i < record->constantPoolCount; ++i) {
    uint8_t tag = constantTag(record, i);
    out << "\n " << i << ": tag " << int{tag} << " ";
    switch (tag) {
      case kTagUtf8: out << text(record->utf8At(i)); break;
      case kTagLong:
      case kTagDouble: out << hex(constantPayload(record, i, 8), 8); break;
      case kTagClass: {
        ClassRecord* resolved = resolveClassRef(record, i);
        out << (resolved == nullptr ? "array" : text(resolved->name()));
        break;
      }
      case kTagString: out << text(stringConstantText(record, i)); break;
      case kTagFieldref: out << memberText(resolveFieldRef(record, i)) << " as " << nameAndTypeText(record, i); break;
      case kTagMethodref:
      case kTagInterfaceMethodref:
        out << memberText(resolveMethodEntry(record, i)) << " as " << referenceText(record, i);
        break;
      case kTagNameAndType: {
        const uint8_t* payload = constantPayload(record, i, 4);
        out << text(record->utf8At(bigEndian16(payload))) << text(record->utf8At(bigEndian16(payload + 2)));
        break;
      }
      default: break;
    }
    out << " value " << constantValue(record, i);
  }
  return out.str();
}

// The tag byte of the data-area entry that a packed pool word locates, in
// the image (writable: the tests register copies).
uint8_t* dataTag(const ClassRecord* record, uint32_t index) {
  uint32_t locator = littleEndian16(record->packedPoolWords + 2 * index) & 0x3FFF;
  return locator == 0 ? nullptr : const_cast<uint8_t*>(record->packedConstants + 2 * locator - 1);
}

// The packed record in a class's data that begins with these
// little-endian values (the ones it shares with the host record made from
// it); null, with a failure, when they are not there exactly once.
template <typename PackedRecord>
const PackedRecord* packedRecord(const ClassRecord* record, std::initializer_list<uint16_t> values) {
  std::string pattern;
  for (uint16_t value : values) pattern += {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
  std::string_view data(reinterpret_cast<const char*>(record->classData), bigEndian32(record->classData + 4));
  size_t at = data.find(pattern);
  bool once = at != std::string_view::npos && data.find(pattern, at + 1) == std::string_view::npos;
  EXPECT_TRUE(once) << text(record->name()) << ": " << hex(reinterpret_cast<const uint8_t*>(pattern.data()), pattern.size());
  return once ? reinterpret_cast<const PackedRecord*>(record->classData + at) : nullptr;
}

const FieldRecord* fieldNamed(const ClassRecord* record, const std::string& name) {
  for (uint16_t i = 0; i < record->fieldCount; ++i) {
    if (text(record->utf8At(record->fields[i].nameIndex)) == name) return &record->fields[i];
  }
  return nullptr;
}

const MethodRecord* methodNamed(const ClassRecord* record, const std::string& name) {
  for (uint16_t i = 0; i < record->methodCount; ++i) {
    if (text(record->utf8At(record->methods[i].nameIndex)) == name) return &record->methods[i];
  }
  return nullptr;
}

// The static words of a field: one, or two for a long or double.
std::vector<uint32_t> staticWords(const ClassRecord* record, const std::string& name) {
  const FieldRecord* field = fieldNamed(record, name);
  if (field == nullptr || field->staticStorage == nullptr) return {};
  const auto* storage = reinterpret_cast<const uint32_t*>(field->staticStorage);
  if ((field->accessFlags & kFieldTwoSlots) == 0) return {storage[0]};
  return {storage[0], storage[1]};
}

// Runs the work on a thread with a 256 KB stack, which a definition nested
// once per class of a chain of hundreds of classes would overrun.
void onSmallStack(const std::function<void()>& work) {
  pthread_attr_t attributes;
  ASSERT_EQ(pthread_attr_init(&attributes), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attributes, 256 * 1024), 0);
  pthread_t thread;
  auto run = [](void* argument) -> void* {
    (*static_cast<const std::function<void()>*>(argument))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attributes, run, const_cast<std::function<void()>*>(&work)), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
}

class PackedClassTest : public ClassLoadingTest {
 protected:
  static void SetUpTestSuite() {
    java = std::make_unique<CompiledJava>(kJavaSources, "-bootclasspath " + kClassLibrary);
    if (!java->compiled()) return;
    std::vector<tools::ImageEntry> entries;
    std::string error;
    bool packed = tools::addDirectoryEntries(kClassLibrary, entries, error) &&
                  tools::addDirectoryEntries(java->directory(), entries, error);
    std::erase_if(entries, [](const tools::ImageEntry& entry) {
      return std::any_of(std::begin(kClassFileOnly), std::end(kClassFileOnly),
                         [&](const char* name) { return entry.name == std::string(name) + ".class"; });
    });
    packed = packed && tools::packClasses(entries, error) &&
             tools::writePackedContainerImage(entries, packedImage, error);
    if (!packed) packError = error;
  }
  static void TearDownTestSuite() { java.reset(); }

  void SetUp() override {
    ASSERT_FALSE(packedImage.empty()) << "javac or packing failed: " << packError;
    extraClassPath_ = ";" + kClassLibrary + ";" + java->directory();
    ClassLoadingTest::SetUp();
    savedPool_ = packedClassPool();
    packedClassPool() = PackedClassPool{};
    savedLinker_ = linkerHooks();
    linkerHooks() = LinkerHooks{};
    installLinkerHooks();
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
    images_.push_back(image);
    ASSERT_NE(containers_->registerImage(reinterpret_cast<const uint8_t*>(images_.back().data()),
                                         static_cast<int64_t>(images_.back().size()), nullptr),
              nullptr);
    const WCHAR* fault = preparePackedClassPool(*containers_);
    ASSERT_EQ(fault, nullptr);
  }
  // The class index of a packed class, by the pool's bucket chain.
  uint32_t indexOf(const std::string& name) {
    const PackedClassPool& pool = packedClassPool();
    for (uint32_t index = 1; index <= pool.highestIndex; ++index) {
      if (text(poolClassName(index)) == name) return index;
    }
    return 0;
  }
  // Where a pointer into the current pool lies in the registered image.
  size_t imageOffset(const void* address) {
    return static_cast<size_t>(static_cast<const char*>(address) - images_.back().data());
  }
  // The image offset of the pool word of a class's superclass reference.
  size_t superclassWord(const ClassRecord* record) {
    return imageOffset(record->packedPoolWords + 2 * bigEndian16(record->afterPool + 4));
  }
  // Drops the classes and the pool, as at a fresh start.
  void restart() {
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

// Every class of the pool against its class file: the tables linking
// builds, and what each constant reads and resolves to, down to the kind
// of every index (a Class constant loaded by ldc is no String).
TEST_F(PackedClassTest, PackedClassesLinkAndResolveExactlyAsTheirClassFilesDo) {
  std::vector<std::string> names = classNames();
  std::map<std::string, std::string> fromFiles;
  for (const std::string& name : names) {
    ClassRecord* record = findClass(view(name), 0);
    ASSERT_NE(record, nullptr) << name << ": " << pendingFailure().message;
    ASSERT_FALSE(record->isPacked());
  }
  for (const std::string& name : names) {
    ClassRecord* record = findClass(view(name), 0);
    fromFiles[name] = describe(record) + describeConstants(record);
    ASSERT_FALSE(exceptionPending()) << name << ": " << pendingFailure().message;
  }
  restart();
  usePool(packedImage);
  for (const std::string& name : names) {
    ClassRecord* record = findClass(view(name), 0);
    ASSERT_NE(record, nullptr) << name << ": " << pendingFailure().className << " " << pendingFailure().message;
    ASSERT_TRUE(record->isPacked()) << name;
    EXPECT_EQ(describe(record) + describeConstants(record), fromFiles[name]);
    ASSERT_FALSE(exceptionPending()) << name << ": " << pendingFailure().message;
  }
}

TEST_F(PackedClassTest, AClassIsDefinedOnFirstReferenceAndKeptInItsSlot) {
  usePool(packedImage);
  PackedClassPool& pool = packedClassPool();
  uint32_t circle = indexOf("Circle");
  uint32_t shape = indexOf("Shape");
  ASSERT_NE(circle, 0u);
  EXPECT_EQ(pool.classSlots[circle] & 1, 1u);
  ClassRecord* record = containerClassAt(circle);
  ASSERT_NE(record, nullptr);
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

TEST_F(PackedClassTest, FieldReferencesAndStaticConstantsOfAPackedClass) {
  usePool(packedImage);
  ClassRecord* circle = findClass(view("Circle"), 0);
  ASSERT_NE(circle, nullptr);
  // Circle's reference to name, field 4 of Shape that declares it, is the
  // word (4 << 10) | Shape's class index.
  uint32_t wanted = (4u << 10) | indexOf("Shape");
  bool found = false;
  for (uint32_t index = 1; index < circle->constantPoolCount && !found; ++index) {
    if (littleEndian16(circle->packedPoolWords + 2 * index) != wanted) continue;
    found = memberText(resolveFieldRef(circle, index)) == "Shape.nameLjava/lang/String;";
  }
  EXPECT_TRUE(found);
  // Statics with a ConstantValue hold their constant once defined: ints
  // and floats in one word, longs and doubles low word first, Strings as
  // the interned String.
  ClassRecord* shape = circle->superclass();
  EXPECT_EQ(staticWords(shape, "K"), std::vector<uint32_t>{42u});
  EXPECT_EQ(staticWords(shape, "L"), (std::vector<uint32_t>{0x55667788u, 0x11223344u}));
  EXPECT_EQ(staticWords(shape, "F"), std::vector<uint32_t>{0x3FC00000u});
  EXPECT_EQ(staticWords(shape, "D"), (std::vector<uint32_t>{0u, 0x40040000u}));
  EXPECT_EQ(staticWords(shape, "T"), std::vector<uint32_t>{handleOf("text")});
  EXPECT_EQ(staticWords(findClass(view("Tagged"), 0), "T"), std::vector<uint32_t>{handleOf("tagged")});
}

// The method each method reference names, by the class it names and its
// name and descriptor: a method the class declares, overrides or
// inherits, a superclass's through super, static, private and constructor
// calls, interface methods, and the interface methods that abstract
// classes inherit without declaring them (default methods too).
TEST_F(PackedClassTest, MethodReferencesResolveToTheMethodTheyName) {
  usePool(packedImage);
  const std::map<std::string, std::string> declaredBy = {
      {"java/lang/Object.<init>()V", "java/lang/Object"},
      {"java/lang/Object.toString()Ljava/lang/String;", "java/lang/Object"},
      {"java/lang/Runnable.run()V", "java/lang/Runnable"},
      {"Circle.<init>(D)V", "Circle"},
      {"Circle.toString()Ljava/lang/String;", "Circle"},
      {"Circle.area()D", "Circle"},
      {"Shape.area()D", "Shape"},
      {"Tagged.area()D", "Tagged"},
      {"Tagged.toString()Ljava/lang/String;", "Circle"},
      {"Tagged.total(JJI)J", "Tagged"},
      {"Caller.helper(I)I", "Caller"},
      {"Caller.hidden()I", "Caller"},
      {"Named.label()Ljava/lang/String;", "Named"},
      {"Named.prefix()Ljava/lang/String;", "Named"},
      {"Greeter.greet()Ljava/lang/String;", "Greeter"},
      {"Greeter.hello()Ljava/lang/String;", "Greeter"},
      {"Partial.greet()Ljava/lang/String;", "Greeter"},
      {"Partial.hello()Ljava/lang/String;", "Greeter"},
      {"Partial.<init>()V", "Partial"},
      {"Deeper.greet()Ljava/lang/String;", "Greeter"},
      {"Deeper.<init>()V", "Deeper"},
  };
  std::map<std::string, std::string> resolved;
  for (const char* name : {"Caller", "Greeter", "Partial", "Deeper", "Plain", "Polite", "User"}) {
    ClassRecord* record = findClass(view(name), 0);
    ASSERT_NE(record, nullptr) << name;
    for (uint32_t index = 1; index < record->constantPoolCount; ++index) {
      if (!isMethodReference(record, index)) continue;
      std::string reference = referenceText(record, index);
      std::string method = memberText(resolveMethodEntry(record, index));
      ASSERT_FALSE(exceptionPending()) << name << " " << reference << ": " << pendingFailure().message;
      EXPECT_TRUE(resolved.emplace(reference, method).first->second == method) << reference;
    }
  }
  std::map<std::string, std::string> expected;
  for (const auto& [reference, owner] : declaredBy) expected[reference] = owner + reference.substr(reference.find('.'));
  EXPECT_EQ(resolved, expected);

  // invokeinterface looks the method up in the receiver's class.
  const struct {
    const char* referring;
    const char* reference;
    const char* receiver;
    const char* runs;
  } calls[] = {
      {"Caller", "Named.label()Ljava/lang/String;", "Tagged", "Tagged.label()Ljava/lang/String;"},
      {"Caller", "java/lang/Runnable.run()V", "Caller", "Shape.run()V"},
      {"User", "Greeter.greet()Ljava/lang/String;", "Plain", "Plain.greet()Ljava/lang/String;"},
      {"User", "Greeter.hello()Ljava/lang/String;", "Plain", "Greeter.hello()Ljava/lang/String;"},
      {"User", "Greeter.hello()Ljava/lang/String;", "Polite", "Polite.hello()Ljava/lang/String;"},
  };
  for (const auto& call : calls) {
    ClassRecord* referring = findClass(view(call.referring), 0);
    ClassRecord* receiver = findClass(view(call.receiver), 0);
    ASSERT_TRUE(referring != nullptr && receiver != nullptr) << call.referring << " " << call.receiver;
    uint32_t index = methodReferenceIndex(referring, call.reference);
    ASSERT_NE(index, 0u) << call.reference;
    ClassRecord* declaring = nullptr;
    const MethodRecord* method = resolveMethodRef(referring, index, receiver, &declaring);
    EXPECT_EQ(memberText(method), call.runs) << call.reference << " on " << call.receiver;
    EXPECT_TRUE(method != nullptr && declaring == method->owner);
  }
}

// A method reference whose data entry carries another tag reads as no
// method reference, or as the form that finds the method by its name and
// type: never as another method.
TEST_F(PackedClassTest, AMethodReferenceWithAnAlteredDataTagNamesNoOtherMethod) {
  usePool(packedImage);
  for (const char* name : kTestClasses) {
    ClassRecord* record = findClass(view(name), 0);
    ASSERT_NE(record, nullptr) << name;
    for (uint32_t index = 1; index < record->constantPoolCount; ++index) {
      // Methods of arrays are java/lang/Object's built-in ones, none here.
      if (!isMethodReference(record, index) || resolveMethodEntry(record, index) == nullptr) continue;
      std::string wanted = referenceText(record, index);
      wanted = wanted.substr(wanted.find('.'));
      uint8_t* tag = dataTag(record, index);
      ASSERT_NE(tag, nullptr) << name << " " << index;
      uint8_t original = *tag;
      for (uint8_t altered : {uint8_t{0}, kTagFieldref, kTagMethodref, kTagInterfaceMethodref, kTagNameAndType}) {
        if (altered == original) continue;
        *tag = altered;
        record->resolved[index] = 0;
        const MethodRecord* method = resolveMethodEntry(record, index);
        std::string where = std::string(name) + " " + std::to_string(index) + " tag " + std::to_string(altered);
        if (method == nullptr) {
          expectPending("java/lang/LinkageError", std::string(name) + " - bad constant-pool reference " +
                                                      std::to_string(index));
        } else {
          std::string found = memberText(method);
          EXPECT_EQ(found.substr(found.find('.')), wanted) << where;
        }
        clearPendingException();
      }
      *tag = original;
      record->resolved[index] = 0;
    }
  }
}

// A class whose superclasses chain on for hundreds of classes is refused
// at the depth limit, before the nested definitions run out of stack.
TEST_F(PackedClassTest, ASuperclassChainPastTheDepthLimitIsRefusedOnASmallStack) {
  // Chains of 60 classes each, as long as the container tool takes them,
  // spliced into one in a copy of the pool: the first class of each chain
  // gets the last class of the chain before as its superclass. 600 chain
  // classes leave the class library room to grow within the pool's 1024
  // class indices.
  constexpr int kChains = 10;
  constexpr int kLength = 60;
  auto chainClass = [](int chain, int i) { return "k/C" + std::to_string(chain) + "_" + std::to_string(i); };
  std::vector<tools::ImageEntry> entries;
  std::string error;
  ASSERT_TRUE(tools::addDirectoryEntries(kClassLibrary, entries, error)) << error;
  for (int chain = 0; chain < kChains; ++chain) {
    for (int i = 0; i < kLength; ++i) {
      std::string superName = i == 0 ? "java/lang/Object" : chainClass(chain, i - 1);
      entries.push_back({chainClass(chain, i) + ".class", ClassWriter(chainClass(chain, i), superName).bytes()});
    }
  }
  std::string image;
  ASSERT_TRUE(tools::packClasses(entries, error) && tools::writePackedContainerImage(entries, image, error)) << error;
  usePool(image);
  std::vector<size_t> firstSuperWords;
  for (int chain = 1; chain < kChains; ++chain) {
    ClassRecord* first = findClass(view(chainClass(chain, 0)), 0);
    ASSERT_NE(first, nullptr);
    firstSuperWords.push_back(superclassWord(first));
  }
  for (int chain = 1; chain < kChains; ++chain) {
    uint32_t last = indexOf(chainClass(chain - 1, kLength - 1));
    image[firstSuperWords[chain - 1]] = static_cast<char>(last);
    image[firstSuperWords[chain - 1] + 1] = static_cast<char>(last >> 8);
  }
  restart();
  usePool(image);

  std::string withinLimit = chainClass(0, kLength - 1);
  std::string deepest = chainClass(kChains - 1, kLength - 1);
  ClassRecord* shallow = nullptr;
  ClassRecord* deep = nullptr;
  PendingFailure failure;
  onSmallStack([&] {
    shallow = findClass(view(withinLimit), 0);
    deep = findClass(view(deepest), 0);
    failure = pendingFailure();
  });
  ASSERT_NE(shallow, nullptr);
  EXPECT_EQ(shallow->depth, kLength);
  EXPECT_EQ(deep, nullptr);
  // The class kMaxDepth down the chain from the one looked up is refused.
  EXPECT_EQ(failure.className, "java/lang/LinkageError");
  EXPECT_EQ(failure.message, chainClass(kChains - 2, 2 * kLength - 1 - kMaxDepth) + " - class too large for this VM");
  EXPECT_EQ(findLoadedClass(view(deepest)), nullptr);
  EXPECT_EQ(packedClassPool().classSlots[indexOf(deepest)], 0u);
  EXPECT_EQ(classTables().definitionChain, 0u);
  EXPECT_FALSE(classTables().definingSuperclass);
  // Raising the refusal left the exception class usable.
  EXPECT_NE(findClass(view("java/lang/LinkageError"), 0), nullptr) << pendingFailure().message;
}

// A Class constant that ldc loads (Shape.class) is a class reference, not
// a String of the class's name.
TEST_F(PackedClassTest, AClassConstantLoadedByLdcIsNoString) {
  usePool(packedImage);
  ClassRecord* caller = findClass(view("Caller"), 0);
  ASSERT_NE(caller, nullptr);
  const MethodRecord* kind = methodNamed(caller, "kind");
  ASSERT_TRUE(kind != nullptr && kind->hasCode() && kind->codeLength >= 2);
  ASSERT_EQ(kind->code[0], 0x12) << "ldc";
  uint32_t index = kind->code[1];
  EXPECT_EQ(constantTag(caller, index), kTagClass);
  EXPECT_EQ(constantValue(caller, index), 0u);
  EXPECT_EQ(stringConstantText(caller, index).text, nullptr);
  EXPECT_EQ(resolveClassRef(caller, index), findClass(view("Shape"), 0));
}

uint32_t markerNative(uint32_t*) { return 7; }

NativeFunction findMarker(const ClassRecord*, const MethodRecord*) { return markerNative; }

TEST_F(PackedClassTest, NativesOfSystemClassesAreBoundIntoTheirMethodRecords) {
  usePool(packedImage);
  packedClassPool().findNative = findMarker;
  int bound = 0;
  for (const std::string& name : classNames()) {
    ClassRecord* record = findClass(view(name), 0);
    ASSERT_NE(record, nullptr) << name;
    bool system = (record->vmFlags & kClassSystem) != 0;
    for (uint16_t i = 0; i < record->methodCount; ++i) {
      const MethodRecord& method = record->methods[i];
      if ((method.accessFlags & kAccNative) == 0) continue;
      EXPECT_EQ(method.native, system ? markerNative : nullptr) << memberText(&method);
      bound += system ? 1 : 0;
    }
  }
  EXPECT_GT(bound, 0);
}

// Damaged packed data fails the class with the place of the damage. The
// class is then gone for good: its slot is empty, later lookups report it
// missing without reading its data again, and the classes that extend it,
// packed (Circle) or class file (Square), fail instead of taking the
// failed record as their superclass.
TEST_F(PackedClassTest, ADamagedClassFailsOnceAndStaysInvisible) {
  usePool(packedImage);
  ClassRecord* shape = findClass(view("Shape"), 0);
  ASSERT_NE(shape, nullptr);
  auto at = [&](const void* address) { return imageOffset(address); };
  auto corruptAt = [&](const void* address) {
    return "Shape - packed class corrupt at byte " +
           std::to_string(static_cast<const uint8_t*>(address) - shape->classData);
  };
  auto fieldRecord = [&](const char* name) {
    const FieldRecord* field = fieldNamed(shape, name);
    return packedRecord<PackedFieldRecord>(shape, {field->accessFlags, field->nameIndex, field->descriptorIndex});
  };
  const MethodRecord* peek = methodNamed(shape, "peek");
  const MethodRecord* guarded = methodNamed(shape, "guarded");
  ASSERT_TRUE(fieldNamed(shape, "id") && fieldNamed(shape, "count") && peek != nullptr && guarded != nullptr);
  const PackedFieldRecord* instance = fieldRecord("id");
  const PackedFieldRecord* statik = fieldRecord("count");
  const auto* native =
      packedRecord<PackedMethodRecord>(shape, {peek->nameIndex, peek->descriptorIndex, peek->accessFlags});
  ASSERT_TRUE(instance != nullptr && statik != nullptr && native != nullptr);
  size_t start = at(shape->classData);
  const struct {
    size_t offset;
    std::string bytes;
    std::string message;
  } cases[] = {
      {start + 4, std::string(4, '\0'), "Shape - packed class corrupt at byte 4"},
      {start + 4, "\x7F\xFF\xFF\xFF", "Shape - packed class corrupt at byte 4"},
      {start + 8, "\x03\xFF", "Shape - packed class corrupt at byte 8"},
      // A constant count past the class: where the reader notices depends
      // on how much of the pool follows the class; when all that the count
      // asks for fits in the pool, the words read there fail the
      // superclass instead (see below).
      {start + 12, "\xFF\xFF", "Shape - packed class corrupt at byte "},
      {at(&instance->slot), "\xC8\x00", "Shape - bad field slot"},
      {at(&statik->slot), "\xFF\xFF", corruptAt(statik)},
      {at(&native->nativeIndex), "\xFF\xFF", corruptAt(native)},
      {at(guarded->code) - 4, "\x7F\xFF\xFF\xFF", corruptAt(guarded->code)},
      {start, "CAFE", "Shape - packed class corrupt at byte 0"},
  };
  uint32_t index = indexOf("Shape");
  for (const auto& c : cases) {
    std::string image = packedImage;
    image.replace(c.offset, c.bytes.size(), c.bytes);
    restart();
    usePool(image);
    // The constant count past the class: the words that follow are other
    // classes' records, and where the class library puts which of them
    // decides whether they read as constants the class can use. When they
    // do, the class loads from them; that case says nothing then.
    if (c.message.ends_with("byte ") && containerClassAt(index) != nullptr) {
      clearPendingException();
      continue;
    }
    EXPECT_EQ(containerClassAt(index), nullptr) << c.message;
    // The superclass read from the words past the class may name a missing
    // class or Shape itself, depending on what the pool holds there.
    bool superclassFailed = false;
    if (c.message.ends_with("byte ")) {
      ASSERT_TRUE(exceptionPending());
      superclassFailed = pendingFailure().className == "java/lang/NoClassDefFoundError" ||
                         pendingFailure().className == "java/lang/ClassCircularityError";
      EXPECT_TRUE(pendingFailure().message.starts_with(c.message) || superclassFailed)
          << pendingFailure().className << ": " << pendingFailure().message;
    } else {
      expectPending("java/lang/LinkageError", c.message);
    }
    EXPECT_EQ(packedClassPool().classSlots[index], 0u) << c.message;
    clearPendingException();
    for (const char* name : {"Shape", "Circle", "Square"}) {
      EXPECT_EQ(findClass(view(name), 0), nullptr) << c.message << ": " << name;
      if (superclassFailed) {
        ASSERT_TRUE(exceptionPending());
        EXPECT_EQ(pendingFailure().className, "java/lang/NoClassDefFoundError") << name;
        EXPECT_EQ(findLoadedClass(view(name)), nullptr) << name;
        clearPendingException();
        continue;
      }
      expectPending("java/lang/NoClassDefFoundError", "Shape");
      EXPECT_EQ(findLoadedClass(view(name)), nullptr) << name;
      clearPendingException();
    }
  }
}

TEST_F(PackedClassTest, AClassThatIsItsOwnSuperclassIsRefused) {
  usePool(packedImage);
  ClassRecord* shape = findClass(view("Shape"), 0);
  ASSERT_NE(shape, nullptr);
  size_t word = superclassWord(shape);
  uint32_t index = indexOf("Shape");
  std::string image = packedImage;
  image[word] = static_cast<char>(index);
  image[word + 1] = static_cast<char>(index >> 8);
  restart();
  usePool(image);
  EXPECT_EQ(findClass(view("Circle"), 0), nullptr);
  expectPending("java/lang/ClassCircularityError", "Shape");
  EXPECT_EQ(findLoadedClass(view("Shape")), nullptr);
}

// A virtual call runs the receiver's override of the method it names, or
// the method its class inherits, for packed classes and for a class file
// that extends one (Leaf extends the packed Circle). Defining the class
// file leaves the packed classes' tables as they were.
TEST_F(PackedClassTest, VirtualCallsDispatchToTheReceiversMethod) {
  usePool(packedImage);
  ClassRecord* leaf = findClass(view("Leaf"), 0);
  ASSERT_NE(leaf, nullptr) << pendingFailure().message;
  ASSERT_FALSE(leaf->isPacked());
  ClassRecord* circle = leaf->superclass();
  ASSERT_TRUE(circle->isPacked());
  // Leaf's overrides take the places they override; only extra() is new.
  EXPECT_EQ(leaf->dispatchCount(), circle->dispatchCount() + 1);
  const struct {
    const char* receiver;
    const char* declaring;
    const char* method;
    const char* runs;
  } calls[] = {
      {"Circle", "Shape", "area()D", "Circle"},
      {"Circle", "Shape", "run()V", "Shape"},
      {"Tagged", "Shape", "area()D", "Tagged"},
      {"Tagged", "Circle", "area()D", "Tagged"},
      {"Tagged", "Shape", "toString()Ljava/lang/String;", "Circle"},
      {"Tagged", "java/lang/Object", "toString()Ljava/lang/String;", "Circle"},
      {"Tagged", "java/lang/Object", "hashCode()I", "java/lang/Object"},
      {"Tagged", "Circle", "idOf()I", "Circle"},
      {"Caller", "Circle", "toString()Ljava/lang/String;", "Caller"},
      {"Plain", "Deeper", "thrice()Ljava/lang/String;", "Deeper"},
      {"Leaf", "Shape", "area()D", "Leaf"},
      {"Leaf", "Circle", "toString()Ljava/lang/String;", "Leaf"},
      {"Leaf", "java/lang/Object", "toString()Ljava/lang/String;", "Leaf"},
      {"Leaf", "Shape", "run()V", "Shape"},
      {"Leaf", "Circle", "idOf()I", "Circle"},
      {"Leaf", "Leaf", "extra()V", "Leaf"},
  };
  for (const auto& call : calls) {
    ClassRecord* receiver = findClass(view(call.receiver), 0);
    ClassRecord* declaring = findClass(view(call.declaring), 0);
    ASSERT_TRUE(receiver != nullptr && declaring != nullptr) << call.receiver << " " << call.declaring;
    std::string method = call.method;
    size_t parameters = method.find('(');
    const MethodRecord* named =
        findMethod(declaring, view(method.substr(0, parameters)), view(method.substr(parameters)), nullptr);
    ASSERT_NE(named, nullptr) << call.declaring << "." << method;
    ASSERT_NE(named->virtualIndex, MethodRecord::kNotVirtual) << call.declaring << "." << method;
    EXPECT_EQ(memberText(dispatchMethod(receiver, named)), std::string(call.runs) + "." + method)
        << call.declaring << "." << method << " on " << call.receiver;
  }
}

TEST_F(PackedClassTest, OnlyTheSystemLoaderDefinesPackedClasses) {
  usePool(packedImage);
  ClassRecord* shape = findClass(view("Shape"), 0);
  ASSERT_NE(shape, nullptr);
  ClassDefinition definition;
  definition.name = view("Other");
  definition.bytes = shape->classData;
  definition.length = 64;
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
  EXPECT_EQ(std::u16string(preparePackedClassPool(*containers_)), u"The class pool holds more than 1023 classes.");
  EXPECT_FALSE(packedClassPool().ready());
  EXPECT_EQ(containerClassAt(1), nullptr);
}

}  // namespace
}  // namespace ixo
