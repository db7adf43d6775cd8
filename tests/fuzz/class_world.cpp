/*
 * Keeps the class-loading world shared by the class fuzz targets and runs the linker over each
 * class an input defines. On first use the world installs its hooks and defines a fixed list of
 * core classes written with ClassWriter. It then resolves their class entries and records the
 * class tables, the hooks and the class-block usage as they stand. begin puts that record back
 * before each input. end checks that no superclass resolution is left open, unloads dead loaders'
 * classes, demands the recorded class-block usage and renews the arena past its budget.
 * exerciseClass walks a class's constants, method index space, fields, assignability and
 * attributes, clearing each pending exception so one failure does not cut the walk short.
 */
#include "class_world.h"

#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "../vm/class_file_writer.h"
#include "vm/classes/class_arena.h"
#include "vm/classes/class_file.h"
#include "vm/classes/code_check.h"
#include "vm/classes/linker.h"
#include "vm/classes/packed_class.h"
#include "vm/classes/pending_exception.h"

namespace ixo::fuzz {

namespace {

using classtest::ClassWriter;

// Access-flag words handed to ClassWriter for the core classes and for the members addCoreMembers
// writes.
constexpr uint16_t kPublic = 0x0001;
constexpr uint16_t kPublicFinal = 0x0011;
constexpr uint16_t kPublicInterface = 0x0601;
constexpr uint16_t kPublicAbstract = 0x0401;
constexpr uint16_t kPublicNative = 0x0101;

// A core class: its superclass ("" for none) and interfaces.
struct CoreClass {
  const char* name;
  const char* superName;
  uint16_t accessFlags;
  std::vector<const char*> interfaces;
};

// What the inputs build on: java/lang/Object, the interfaces a class file
// commonly names, String, and the exceptions that class loading and the
// linker raise, so each raise finds its own class.
const std::vector<CoreClass>& coreClasses() {
  // Every superclass and interface here comes earlier in the list than the classes that name it;
  // defineCoreClasses defines them in this order and aborts at the first that fails.
  static const std::vector<CoreClass> classes = {
      {"java/lang/Object", "", kPublic, {}},
      {"java/io/Serializable", "java/lang/Object", kPublicInterface, {}},
      {"java/lang/Cloneable", "java/lang/Object", kPublicInterface, {}},
      {"java/lang/Runnable", "java/lang/Object", kPublicInterface, {}},
      {"java/lang/Comparable", "java/lang/Object", kPublicInterface, {}},
      {"java/lang/CharSequence", "java/lang/Object", kPublicInterface, {}},
      {"java/lang/String", "java/lang/Object", kPublicFinal,
       {"java/io/Serializable", "java/lang/Comparable", "java/lang/CharSequence"}},
      {"java/lang/Class", "java/lang/Object", kPublicFinal, {}},
      {"java/lang/ref/Reference", "java/lang/Object", kPublicAbstract, {}},
      {"java/lang/Throwable", "java/lang/Object", kPublic, {"java/io/Serializable"}},
      {"java/lang/Exception", "java/lang/Throwable", kPublic, {}},
      {"java/lang/RuntimeException", "java/lang/Exception", kPublic, {}},
      {"java/lang/ClassNotFoundException", "java/lang/Exception", kPublic, {}},
      {"java/lang/SecurityException", "java/lang/RuntimeException", kPublic, {}},
      {"java/lang/Error", "java/lang/Throwable", kPublic, {}},
      {"java/lang/OutOfMemoryError", "java/lang/Error", kPublic, {}},
      {"java/lang/LinkageError", "java/lang/Error", kPublic, {}},
      {"java/lang/NoClassDefFoundError", "java/lang/LinkageError", kPublic, {}},
      {"java/lang/ClassCircularityError", "java/lang/LinkageError", kPublic, {}},
      {"java/lang/ClassFormatError", "java/lang/LinkageError", kPublic, {}},
      {"java/lang/VerifyError", "java/lang/LinkageError", kPublic, {}},
      {"java/lang/IncompatibleClassChangeError", "java/lang/LinkageError", kPublic, {}},
      {"java/lang/NoSuchFieldError", "java/lang/IncompatibleClassChangeError", kPublic, {}},
      {"java/lang/NoSuchMethodError", "java/lang/IncompatibleClassChangeError", kPublic, {}},
      {"java/lang/AbstractMethodError", "java/lang/IncompatibleClassChangeError", kPublic, {}},
  };
  return classes;
}

// The members that give subclasses something to inherit, override, find
// and resolve: methods of Object, the interfaces' abstract methods and a
// few fields.
void addCoreMembers(ClassWriter& writer, const std::string& name) {
  // Wraps raw bytecode into the one-element attribute list of a method: a single Code attribute
  // whose body codeBody builds.
  auto code = [&writer](const std::string& bytecode) {
    return std::vector<std::string>{writer.attribute("Code", writer.codeBody(bytecode))};
  };
  if (name == "java/lang/Object") {
    writer.addMethod(kPublic, "<init>", "()V", code("\xB1"));
    writer.addMethod(0x0004, "finalize", "()V", code("\xB1"));
    writer.addMethod(kPublic, "equals", "(Ljava/lang/Object;)Z", code("\x03\xAC"));
    // Native and abstract methods are added with no attribute list, so they carry no Code
    // attribute.
    writer.addMethod(kPublicNative, "hashCode", "()I");
    writer.addMethod(kPublic, "toString", "()Ljava/lang/String;", code("\x01\xB0"));
    writer.addMethod(0x0111, "getClass", "()Ljava/lang/Class;");
  } else if (name == "java/lang/Runnable") {
    writer.addMethod(kPublicAbstract, "run", "()V");
  } else if (name == "java/lang/Comparable") {
    writer.addMethod(kPublicAbstract, "compareTo", "(Ljava/lang/Object;)I");
  } else if (name == "java/lang/CharSequence") {
    writer.addMethod(kPublicAbstract, "length", "()I");
    writer.addMethod(kPublicAbstract, "charAt", "(I)C");
  } else if (name == "java/lang/String") {
    writer.addField(0x0012, "value", "[C");
    writer.addField(0x0002, "count", "I");
    // A static field with a ConstantValue attribute, whose two bytes index a long constant that
    // longBits puts in the pool.
    writer.addField(0x001A, "serialVersionUID", "J",
                    {writer.attribute("ConstantValue", classtest::u16(writer.longBits(0x1122334455667788ull)))});
    writer.addMethod(kPublic, "length", "()I", code("\x03\xAC"));
    writer.addMethod(kPublic, "charAt", "(I)C", code("\x03\xAC"));
    writer.addMethod(kPublic, "compareTo", "(Ljava/lang/Object;)I", code("\x03\xAC"));
  } else if (name == "java/lang/ref/Reference") {
    writer.addField(0x0002, "referent", "Ljava/lang/Object;");
  } else if (name == "java/lang/Throwable") {
    writer.addField(0x0002, "detailMessage", "Ljava/lang/String;");
    writer.addMethod(kPublic, "getMessage", "()Ljava/lang/String;", code("\x01\xB0"));
  }
}

// Installed as the loaderAlive hook and answering false for every loader, so
// unloadDeadLoaderClasses in end treats the user loader's classes as unloadable.
bool everyLoaderDead(uint32_t) { return false; }

// Resolves each class entry of the core class now, so that a core class's
// cached entries never name an input's class.
void resolveClassEntries(ClassRecord* record) {
  // Starts at 1 because a class file's constant pool has no entry 0; the exception is cleared
  // after every entry so a failed resolution does not carry into the next.
  for (uint32_t i = 1; i < record->constantPoolCount; ++i) {
    const uint8_t* entry = record->constantEntry(i);
    if (entry != nullptr && entry[0] == kTagClass) resolveClassRef(record, i);
    clearPendingException();
  }
}

// Every accessor is called with the index whatever its tag, and every result is dropped, so only a
// crash or an abort inside the linker shows up.
void exerciseConstant(ClassRecord* record, uint32_t index) {
  record->utf8At(index);
  stringConstantText(record, index);
  constantValue(record, index);
  ByteView name;
  ByteView descriptor;
  memberNameAndType(record, index, name, descriptor);
  ClassRecord* named = resolveClassRef(record, index);
  clearPendingException();
  // Assignability is tried both ways between the input class and the class its entry names.
  if (named != nullptr) {
    isAssignableFrom(record, named);
    isAssignableFrom(named, record);
    clearPendingException();
  }
  resolveFieldRef(record, index);
  clearPendingException();
  resolveMethodEntry(record, index);
  clearPendingException();
  uint8_t tag = constantTag(record, index);
  if (tag != kTagMethodref && tag != kTagInterfaceMethodref) return;
  // Looked up in the class itself and, as an invocation looks, in the class
  // a class file's reference names (its first two payload bytes).
  ClassRecord* declaring = nullptr;
  resolveMethodRef(record, index, record, &declaring);
  clearPendingException();
  // Packed records get no payload here, so the second lookup through the named class happens only
  // for class-file records.
  const uint8_t* member = record->isPacked() ? nullptr : constantPayload(record, index, 4);
  if (member != nullptr) resolveMethodRef(record, index, resolveClassRef(record, bigEndian16(member)), &declaring);
  clearPendingException();
}

// Entry i of the dispatch array names methodAt(class, i): a class whose
// array says otherwise would run another method than the one called.
void checkDispatch(ClassRecord* record) {
  // Classes without a dispatch array have nothing to compare.
  if (record->dispatch == nullptr) return;
  for (uint32_t i = 0; i < record->dispatchCount(); ++i) {
    if (fromMetaRef<const MethodRecord>(record->dispatch[i]) != methodAt(record, static_cast<int32_t>(i), nullptr)) {
      std::fprintf(stderr, "fuzz: dispatch entry %u of %.*s does not name method %u of its index space\n", i,
                   record->name().length, record->name().text, i);
      std::abort();
    }
  }
}

void exerciseMethods(ClassRecord* record) {
  // The index space spans the inherited virtual methods plus the class's own; for example 5
  // inherited and 2 declared give indexes 0 to 6.
  int32_t space = int32_t{record->inheritedVirtualCount} + record->methodCount;
  for (int32_t i = 0; i < space; ++i) {
    ClassRecord* owner = nullptr;
    const MethodRecord* method = methodAt(record, i, &owner);
    // Indexes that give no method or no owner are skipped, since their name and descriptor cannot
    // be read.
    if (method == nullptr || owner == nullptr) continue;
    ByteView name = owner->utf8At(method->nameIndex);
    ByteView descriptor = owner->utf8At(method->descriptorIndex);
    ClassRecord* declaring = nullptr;
    // Both forms of findMethod are driven, the one that reports the declaring class and the one
    // that does not.
    findMethod(record, name, descriptor, &declaring);
    findMethod(record, name, descriptor, nullptr);
    clearPendingException();
  }
  checkDispatch(record);
  // The one-time check of each method's code, which hostile code must not
  // get past into the interpreter's unchecked loop.
  for (uint32_t i = 0; i < record->methodCount; ++i) {
    checkCode(&record->methods[i]);
    clearPendingException();
  }
}

void exerciseFields(ClassRecord* record) {
  // The fields pointer is checked as well as the count, so a record with a count but no array is
  // not walked.
  for (uint32_t i = 0; i < record->fieldCount && record->fields != nullptr; ++i) {
    ByteView name = record->utf8At(record->fields[i].nameIndex);
    ClassRecord* declaring = nullptr;
    findFieldInClass(record, name, record->utf8At(record->fields[i].descriptorIndex));
    findFieldByName(record, name, &declaring);
  }
}

void exerciseAssignability(ClassRecord* record) {
  // Checks assignability in both directions against the superclass and asks superclassOf, then
  // tests the class against three core interfaces found through findLoadedClass.
  isAssignableFrom(record, record->superclass());
  isAssignableFrom(record->superclass(), record);
  superclassOf(record);
  clearPendingException();
  for (const char* name : {"java/lang/Runnable", "java/lang/Comparable", "java/io/Serializable"}) {
    isAssignableFrom(record, findLoadedClass(ByteView(name)));
    clearPendingException();
  }
}

}  // namespace

ClassWorld& ClassWorld::get() {
  // Allocated once and never freed, so the world lives for the whole process.
  static ClassWorld* world = new ClassWorld;
  return *world;
}

ClassWorld::ClassWorld() {
  // Hooks go back to defaults, the linker's are installed and loaderAlive is overridden; hooks_ is
  // recorded only after all three, so begin restores exactly this set.
  classHooks() = ClassHooks{};
  installLinkerHooks();
  classHooks().loaderAlive = everyLoaderDead;
  hooks_ = classHooks();
  // The class area must be able to grow to hold both the core classes and the inputs'
  // system-loader classes.
  classArea().growable = true;
  defineCoreClasses();
}

void ClassWorld::defineCoreClasses() {
  // Fresh tables pointing at the world's own sources, needed on renewal too, when the old tables
  // point into the destroyed arena.
  classTables() = ClassTables{};
  classTables().sources = &sources_;
  std::vector<ClassRecord*> defined;
  for (const CoreClass& core : coreClasses()) {
    ClassWriter writer(core.name, core.superName, core.accessFlags);
    for (const char* interface : core.interfaces) writer.addInterface(interface);
    addCoreMembers(writer, core.name);
    std::string bytes = writer.bytes();
    ClassDefinition definition;
    definition.name = ByteView(core.name);
    definition.bytes = reinterpret_cast<const uint8_t*>(bytes.data());
    definition.length = static_cast<int32_t>(bytes.size());
    // The bytes live in a local string that goes away at the end of the iteration, so the
    // definition must copy them.
    definition.copy = true;
    ClassRecord* record = defineClass(definition);
    if (record == nullptr) {
      std::fprintf(stderr, "fuzz: core class %s cannot be defined: %s %s\n", core.name,
                   pendingFailure().className.c_str(), pendingFailure().message.c_str());
      std::abort();
    }
    defined.push_back(record);
  }
  // Entries are resolved only after every core class is defined, so each class entry names a core
  // class rather than a later input's.
  for (ClassRecord* record : defined) resolveClassEntries(record);
  // The record that begin restores and end compares against.
  core_ = classTables();
  blocksInUse_ = classBlocks().bytesInUse;
}

void ClassWorld::begin() {
  // Tables, hooks, linker hooks and packed pool all return to their post-core state, so the
  // previous input's classes drop out of every lookup.
  classTables() = core_;
  classHooks() = hooks_;
  linkerHooks() = LinkerHooks{};
  packedClassPool() = PackedClassPool{};
  clearPendingException();
}

void ClassWorld::end() {
  clearPendingException();
  ClassTables& tables = classTables();
  // Either flag set means a definition stopped partway through resolving a superclass.
  if (tables.definingSuperclass || tables.definitionChain != 0) {
    std::fputs("fuzz: the input's definitions left a superclass resolution under way\n", stderr);
    std::abort();
  }
  unloadDeadLoaderClasses();
  if (classBlocks().bytesInUse != blocksInUse_) {
    std::fprintf(stderr, "fuzz: %llu bytes of class blocks stay in use after the user loader's classes were unloaded\n",
                 static_cast<unsigned long long>(classBlocks().bytesInUse - blocksInUse_));
    std::abort();
  }
  // Checked after unloading, so the budget counts only what the system loader's definitions left
  // behind.
  if (classArena().spaceTaken() > kArenaBudget) renewArena();
}

// The arena, the ClassArea and the class blocks are process-wide objects
// that are never freed; each is destroyed and built again in its place, so
// their accessors hand out the fresh ones.
void ClassWorld::renewArena() {
  ClassArena& arena = classArena();
  ClassArea& area = classArea();
  ClassBlocks& blocks = classBlocks();
  // Destroyed in the reverse order of construction, since the area and the blocks are built over
  // the arena.
  blocks.~ClassBlocks();
  area.~ClassArea();
  arena.~ClassArena();
  new (&arena) ClassArena;
  new (&area) ClassArea(arena);
  new (&blocks) ClassBlocks(arena);
  area.growable = true;
  // ArenaBase::address is pointed at the new reservation before the core classes are defined in
  // it.
  ArenaBase::address = arena.base();
  defineCoreClasses();
}

void exerciseClass(ClassRecord* record) {
  // Constant-pool indexes start at 1; every later index goes through every accessor in
  // exerciseConstant.
  for (uint32_t i = 1; i < record->constantPoolCount; ++i) exerciseConstant(record, i);
  exerciseMethods(record);
  exerciseFields(record);
  exerciseAssignability(record);
  findAttribute(record, record->attributes, ByteView("SourceFile"));
  findAttribute(record, record->attributes, ByteView("InnerClasses"));
}

}  // namespace ixo::fuzz
