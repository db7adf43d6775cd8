/*
 * Tests the class table and class loading: the name hash that picks a bucket, lookup across the
 * system and user tables, definition from the class path and from a container file, one-time
 * initialisation, the exceptions raised for missing or damaged classes, and unloading of classes
 * whose loader is dead. Most fixture tests define the core classes first, then drive the code
 * through findClass, requireClass and unloadDeadLoaderClasses, with classHooks() entries replaced
 * by counting or recording functions. The unloading fixture marks loader 7 as dead through the
 * loaderAlive hook, and its tests check that caches naming a dying class are cleared while
 * survivors and their bucket links stay.
 */
#include "vm/classes/class_record.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "../class_loading_fixture.h"

namespace ixo {
namespace {

using classtest::ClassLoadingTest;
using classtest::ClassWriter;
using classtest::text;
using classtest::u16;
using classtest::u32;
using classtest::view;

// Bytes are summed as signed values: for "\xC3\xA9" the sum is -61 + -87 = -148, so the hash is 2
// + 64 * -148 = -9470, which wraps to 0xFFFFDB02 as a uint32_t.
TEST(HashNameTest, LengthPlus64TimesTheSignedByteSum) {
  struct Case {
    std::string name;
    uint32_t hash;
  };
  for (const Case& c : std::vector<Case>{
           {"", 0},
           {"A", 1 + 64 * 65},
           {"ab", 2 + 64 * (97 + 98)},
           {"ixo/sys/Vm", 0xF40A},
           // Bytes above 0x7f count as negative and lower the hash.
           {"\xC3\xA9", 0xFFFFDB02},
           // Longer texts go eight bytes at a time, with a tail.
           {"java/lang/StringBuilder", 0x23817},
           {"(Ljava/lang/\xC3\xA9t\xC3\xA9;\xFF\x80)V", 0xE6D6},
       }) {
    EXPECT_EQ(hashName(c.name.data(), static_cast<int32_t>(c.name.size())), c.hash) << c.name;
  }
  // A null pointer hashes to zero whatever length is passed with it.
  EXPECT_EQ(hashName(nullptr, 5), 0u);
}

class ClassTableTest : public ClassLoadingTest {};

TEST_F(ClassTableTest, NamesOfOneBucketAreToldApartNewestFirst) {
  defineCoreClasses();
  // Anagrams hash alike.
  ASSERT_EQ(ClassTable::bucketOf(view("t/ab")), ClassTable::bucketOf(view("t/ba")));
  ClassRecord* first = defineEmpty("t/ab");
  ClassRecord* second = defineEmpty("t/ba");
  ASSERT_TRUE(first != nullptr && second != nullptr);
  ClassTable& system = classTables().system;
  // Each newly defined class becomes the bucket head and links to the older entry, so the second
  // definition shadows nothing but comes first in the chain.
  EXPECT_EQ(system.heads[ClassTable::bucketOf(view("t/ab"))], second);
  EXPECT_EQ(second->bucketLink, first);
  EXPECT_EQ(system.find(view("t/ab")), first);
  EXPECT_EQ(system.find(view("t/ba")), second);
  EXPECT_EQ(system.find(view("t/aa")), nullptr);
  // The second remove finds the record no longer in the bucket and reports false, leaving the
  // other entry reachable.
  EXPECT_TRUE(system.remove(second, ClassTable::bucketOf(view("t/ba"))));
  EXPECT_FALSE(system.remove(second, ClassTable::bucketOf(view("t/ba"))));
  EXPECT_EQ(system.find(view("t/ab")), first);
}

TEST_F(ClassTableTest, BothTablesAreSearchedTheSystemTableFirst) {
  defineCoreClasses();
  ClassRecord* user = defineEmpty("t/Twice", "java/lang/Object", 5);
  ASSERT_NE(user, nullptr);
  EXPECT_EQ(findClass(view("t/Twice"), 0), user) << "a user class is found for the system loader";
  ClassRecord* system = defineEmpty("t/Twice");
  ASSERT_NE(system, nullptr);
  // Once the system table holds the name, its record wins even for loader 5, which defined the
  // user record.
  EXPECT_EQ(findClass(view("t/Twice"), 5), system);
  EXPECT_EQ(findLoadedClass(view("t/Twice")), system);
}

class ClassLookupTest : public ClassLoadingTest {};

TEST_F(ClassLookupTest, ClassesOnTheClassPathAreDefinedForTheSystemLoader) {
  defineCoreClasses();
  writeClass("t/Base", ClassWriter("t/Base").bytes());
  writeClass("t/Derived", ClassWriter("t/Derived", "t/Base").bytes());
  // Loader 9 asks, but the class is found on the class path and so is defined for loader 0 in the
  // system table.
  ClassRecord* derived = findClass(view("t/Derived"), 9);
  ASSERT_NE(derived, nullptr);
  EXPECT_EQ(derived->loader, 0u);
  EXPECT_EQ(classTables().system.find(view("t/Derived")), derived);
  ClassRecord* base = findLoadedClass(view("t/Base"));
  ASSERT_NE(base, nullptr);
  EXPECT_EQ(derived->superclass(), base);
  EXPECT_EQ(derived->depth, 2);
  // The superclass was found while the subclass was being defined and is
  // initialised with it.
  EXPECT_NE(base->vmFlags & kClassInitialised, 0);
  EXPECT_NE(derived->vmFlags & kClassInitialised, 0);
  // The flag raised while the superclass was looked up is cleared again once the definition ends.
  EXPECT_FALSE(classTables().definingSuperclass);
  EXPECT_FALSE(exceptionPending());
}

// Reflection, native access and the caches ask for a class's
// initialisation directly: a class that is initialised already is not
// initialised again, whoever asks.
TEST_F(ClassLookupTest, AClassIsInitialisedOnceWhoeverAsks) {
  defineCoreClasses();
  ClassWriter writer("t/Counted");
  writer.addMethod(0x0008, "<clinit>", "()V", {writer.attribute("Code", writer.codeBody("\xB1"))});
  writeClass("t/Counted", writer.bytes());
  // Static so that the capture-free lambda can count runs; reset because the static outlives each
  // test.
  static int runs;
  runs = 0;
  classHooks().runInitializer = [](MethodRecord*) { return ++runs > 0; };
  ClassRecord* counted = findClass(view("t/Counted"), 0);
  ASSERT_NE(counted, nullptr);
  EXPECT_EQ(runs, 1);
  // For an initialised class the call reports success without running its initializer again.
  EXPECT_TRUE(initialiseClass(counted));
  EXPECT_TRUE(initialiseClass(counted));
  EXPECT_EQ(findClass(view("t/Counted"), 0), counted);
  EXPECT_EQ(runs, 1);
}

TEST_F(ClassLookupTest, AMissingClassRaisesNoClassDefFoundErrorButObjectIsQuiet) {
  // With no java/lang/Object yet, requireClass returns null and raises nothing.
  EXPECT_EQ(requireClass(classlib::kObject, 0), nullptr);
  EXPECT_FALSE(exceptionPending()) << "java/lang/Object before it exists";
  defineCoreClasses();
  EXPECT_EQ(findClass(view("t/Nowhere"), 0), nullptr);
  EXPECT_FALSE(exceptionPending()) << "findClass raises nothing";
  EXPECT_EQ(requireClass(view("t/Nowhere"), 0), nullptr);
  expectPending("java/lang/NoClassDefFoundError", "t/Nowhere");
}

// Raising java/lang/NoClassDefFoundError while that class is missing once
// raised it again for itself without end.
TEST_F(ClassLookupTest, AMissingNoClassDefFoundErrorEndsTheRaise) {
  // Only java/lang/Object exists, so java/lang/NoClassDefFoundError is itself missing, yet the
  // pending exception is still reported under that name with the missing class as message.
  ASSERT_NE(defineEmpty("java/lang/Object", ""), nullptr);
  EXPECT_EQ(requireClass(view("t/Nowhere"), 0), nullptr);
  expectPending("java/lang/NoClassDefFoundError", "t/Nowhere");
  clearPendingException();
  // java/lang/LinkageError is missing too, so the raise becomes a NoClassDefFoundError whose
  // message is the missing LinkageError name, not the text passed here.
  raisePending(view("java/lang/LinkageError"), view("t/X - class too large for this VM"));
  expectPending("java/lang/NoClassDefFoundError", "java/lang/LinkageError");
}

// A damaged java/lang/LinkageError on the class path: raising the
// LinkageError that its own definition reports once looked it up again,
// failed again and raised again without end.
TEST_F(ClassLookupTest, ADamagedExceptionClassEndsItsOwnRaise) {
  ASSERT_NE(defineEmpty("java/lang/Object", ""), nullptr);
  // Both files hold only the four magic bytes, so each definition fails.
  writeClass("java/lang/LinkageError", "\xCA\xFE\xBA\xBE");
  writeClass("t/Damaged", "\xCA\xFE\xBA\xBE");
  EXPECT_EQ(findClass(view("t/Damaged"), 0), nullptr);
  // Loading t/Damaged raises LinkageError, loading LinkageError fails on its own corrupt file, and
  // that failure is what stays pending, with no second attempt.
  expectPending("java/lang/LinkageError", "java/lang/LinkageError - class file corrupt at byte 8");
  EXPECT_EQ(findLoadedClass(view("java/lang/LinkageError")), nullptr);
}

// Builds a container: "IXO2", the entry count, count + 1 offsets, then each entry as a 16-bit name
// length, the name and the class bytes, in the order given.
std::string containerImage(const std::vector<std::pair<std::string, std::string>>& sortedEntries) {
  uint32_t count = static_cast<uint32_t>(sortedEntries.size());
  // The data starts after four magic bytes, the four-byte count and the offset table; with one
  // entry, start is 8 + 4 * 2 = 16.
  uint32_t start = 8 + 4 * (count + 1);
  std::string offsets;
  std::string data;
  for (const auto& [name, bytes] : sortedEntries) {
    offsets += u32(start + static_cast<uint32_t>(data.size()));
    data += u16(static_cast<uint32_t>(name.size())) + name + bytes;
  }
  // The closing offset marks the end of the last entry, so each entry spans from its offset to the
  // next one.
  offsets += u32(start + static_cast<uint32_t>(data.size()));
  return "IXO2" + u32(count) + offsets + data;
}

TEST_F(ClassLookupTest, TheUserInterfaceContainerIsLoadedOnTheFirstMissOnly) {
  defineCoreClasses();
  std::filesystem::create_directories(scratch_.path("program"));
  std::string image = containerImage({{"ixo/ui/Button.class", ClassWriter("ixo/ui/Button").bytes()}});
  std::ofstream(scratch_.path("program/ixo2-ui.ixo"), std::ios::binary) << image;
  // Pointing the program directory at the scratch folder is what lets the lookup find ixo2-ui.ixo.
  startSettings().programDirectory = new String(scratch_.path("program").c_str(), -1, true);

  ClassRecord* button = findClass(view("ixo/ui/Button"), 0);
  ASSERT_NE(button, nullptr);
  // A class taken from the container is flagged as a system class.
  EXPECT_NE(button->vmFlags & kClassSystem, 0);
  EXPECT_EQ(containers_->count(), 1);
  EXPECT_EQ(findClass(view("ixo/ui/Missing"), 0), nullptr);
  EXPECT_EQ(containers_->count(), 1) << "a second miss does not load it again";
  EXPECT_FALSE(exceptionPending());
}

class ClassUnloadingTest : public ClassLoadingTest {
 protected:
  void SetUp() override {
    ClassLoadingTest::SetUp();
    defineCoreClasses();
    deadLoader = 7;
    // Every loader but 7 counts as alive; the lambda reads the static deadLoader since it captures
    // nothing.
    classHooks().loaderAlive = [](uint32_t loader) { return loader != deadLoader; };
  }
  // Defines a class for the loader and adds the class blocks it took to
  // `kept` when the class is to survive.
  ClassRecord* defineFor(uint32_t loader, const std::string& bytes, const std::string& name, uint64_t* kept) {
    uint64_t before = classBlocks().bytesInUse;
    ClassRecord* record = define(name, bytes, loader);
    // Only the growth in block usage caused by this definition is added, so tests can predict
    // usage after the dead classes are freed.
    if (kept != nullptr) *kept += classBlocks().bytesInUse - before;
    return record;
  }
  ClassRecord* defineFor(uint32_t loader, const std::string& name, uint64_t* kept = nullptr,
                         const std::string& superName = "java/lang/Object") {
    return defineFor(loader, ClassWriter(name, superName).bytes(), name, kept);
  }

  static inline uint32_t deadLoader = 0;
};

TEST_F(ClassUnloadingTest, ClassesOfADeadLoaderLeaveTheirBucketsOthersStay) {
  // Starts from current usage and gains only the blocks of the loader-9 classes, which must be all
  // that remain after unloading.
  uint64_t inUse = classBlocks().bytesInUse;
  // One bucket, in order from the head: acb (9), cab (7), abc (7), bca (9).
  ASSERT_NE(defineFor(9, "u/bca", &inUse), nullptr);
  ASSERT_NE(defineFor(7, "u/abc"), nullptr);
  ASSERT_NE(defineFor(7, "u/cab"), nullptr);
  ASSERT_NE(defineFor(9, "u/acb", &inUse), nullptr);
  EXPECT_EQ(findLoadedClass(view("u/abc"))->loader, 7u);

  unloadDeadLoaderClasses();
  EXPECT_EQ(findLoadedClass(view("u/abc")), nullptr);
  EXPECT_EQ(findLoadedClass(view("u/cab")), nullptr);
  ASSERT_NE(findLoadedClass(view("u/bca")), nullptr);
  ASSERT_NE(findLoadedClass(view("u/acb")), nullptr);
  // The two dead records are spliced out, so acb now links straight to bca.
  EXPECT_EQ(findLoadedClass(view("u/acb"))->bucketLink, findLoadedClass(view("u/bca")));
  EXPECT_EQ(classBlocks().bytesInUse, inUse) << "the dead classes' blocks are freed";
}

TEST_F(ClassUnloadingTest, WithoutTheHandleTableNothingIsUnloaded) {
  // With the hook cleared, no loader can be judged dead.
  classHooks().loaderAlive = nullptr;
  ASSERT_NE(defineFor(7, "u/Kept"), nullptr);
  unloadDeadLoaderClasses();
  EXPECT_NE(findLoadedClass(view("u/Kept")), nullptr);
}

// Records, in call order, which purge hook ran and whether the dying set it received contained the
// probe address.
struct PurgeCalls {
  static inline std::vector<std::string> calls;
  static inline const void* probe = nullptr;
  template <int N>
  static void record(const DyingClasses& dying) {
    calls.push_back(std::to_string(N) + (dying.contains(probe) ? "+" : "-"));
  }
};

TEST_F(ClassUnloadingTest, EveryCacheThatNamesADyingClassIsPurged) {
  ClassWriter dyingClass("u/Dying");
  dyingClass.addField(0, "value", "I");
  dyingClass.addField(0x0008, "shared", "J");
  dyingClass.addMethod(0, "run", "()V");
  ClassRecord* dying = defineFor(7, dyingClass.bytes(), "u/Dying", nullptr);
  ASSERT_NE(dying, nullptr);
  ClassWriter userClass("u/User");
  uint16_t classEntry = userClass.classRef("u/Dying");
  // A raw constant pointing at the class entry and the name "value", resolved below as a field of
  // the dying class.
  uint16_t fieldEntry = userClass.raw("\x09" + u16(classEntry) + u16(userClass.utf8("value")));
  userClass.addMethod(0, "run", "()V");
  ClassRecord* user = defineFor(9, userClass.bytes(), "u/User", nullptr);
  ASSERT_NE(user, nullptr);
  ClassRecord* system = findLoadedClass(view("java/lang/Throwable"));

  // What resolution, the method lookup and checkcast leave behind.
  user->resolved[classEntry] = resolvedWord(toMetaRef(dying), ResolvedKind::kClass);
  user->resolved[fieldEntry] = resolvedWord(toMetaRef(&dying->fields[0]), ResolvedKind::kField);
  // A checkcast shortcut pointing at the dying class must be cleared; the one from the user class
  // points at a survivor and must stay.
  system->lastAssignable = dying;
  user->lastAssignable = system;
  auto* cache = static_cast<MethodLookupCache*>(classArea().allocate(sizeof(MethodLookupCache)));
  ASSERT_NE(cache, nullptr);
  // Three method-cache entries: one whose referring class dies, one whose method belongs to the
  // dying class, and one naming only survivors.
  cache->entries[0] = {dying, nullptr, 3};
  cache->entries[1] = {user, &dying->methods[0], 4};
  cache->entries[2] = {user, nullptr, 5};
  system->methodCache = cache;
  // Field sites of a surviving method: an instance of the dying class, the
  // dying class's static (whose storage is freed with it), a surviving
  // class, none.
  auto* sites = static_cast<FieldCache*>(classArea().allocate(4 * sizeof(FieldCache)));
  ASSERT_NE(sites, nullptr);
  auto* shared = reinterpret_cast<uint32_t*>(dying->fields[1].staticStorage);
  sites[0] = {nullptr, toMetaRef(dying), 1, 21};
  sites[1] = {shared, toMetaRef(dying), 0, 22};
  sites[2] = {nullptr, toMetaRef(system), 1, 23};
  sites[3] = {nullptr, kNoCachedClass, 0, 24};
  user->methods[0].fieldCaches = sites;
  user->methods[0].fieldCacheCount = 4;
  PurgeCalls::calls.clear();
  // The dying class's first field stands in the dying set, so a "+" shows the hook was given the
  // dying classes' metadata.
  PurgeCalls::probe = &dying->fields[0];
  classHooks().purgeCheckcastCache = PurgeCalls::record<1>;
  classHooks().purgeClassObjects = PurgeCalls::record<2>;

  unloadDeadLoaderClasses();
  EXPECT_EQ(findLoadedClass(view("u/Dying")), nullptr);
  EXPECT_EQ(user->resolved[classEntry], 0u) << "resolves afresh on next use";
  EXPECT_EQ(user->resolved[fieldEntry], 0u);
  EXPECT_EQ(system->lastAssignable, nullptr);
  EXPECT_EQ(user->lastAssignable, system);
  EXPECT_EQ(cache->entries[0].referringClass, nullptr);
  EXPECT_EQ(cache->entries[1].method, nullptr);
  EXPECT_EQ(cache->entries[2].constantIndex, 5) << "an entry naming no dying class stays";
  for (int k = 0; k < 2; ++k) {
    EXPECT_EQ(sites[k].classWord, kNoCachedClass) << k;
    EXPECT_EQ(sites[k].staticSlot, nullptr) << k;
    // Reset sites drop the cached class and static slot but keep the constant, so the next access
    // resolves it afresh.
    EXPECT_EQ(sites[k].constantIndex, 21 + k) << "the site keeps its constant";
  }
  EXPECT_EQ(sites[2].classWord, toMetaRef(system));
  EXPECT_EQ(sites[3].constantIndex, 24);
  // The checkcast cache is purged before class objects, each exactly once.
  EXPECT_EQ(PurgeCalls::calls, (std::vector<std::string>{"1+", "2+"}));
}

TEST_F(ClassUnloadingTest, AClassThatASurvivorExtendsStays) {
  ClassRecord* base = defineFor(7, "u/Base");
  ClassRecord* derived = defineFor(9, "u/Derived", nullptr, "u/Base");
  ASSERT_TRUE(base != nullptr && derived != nullptr);
  ASSERT_EQ(derived->superclass(), base);
  // Base's loader is dead, but a class of the living loader 9 extends it, so it survives this
  // pass.
  unloadDeadLoaderClasses();
  EXPECT_EQ(findLoadedClass(view("u/Base")), base);
  // With both loaders dead, nothing holds the base any longer and both classes go.
  classHooks().loaderAlive = [](uint32_t loader) { return loader != 7 && loader != 9; };
  unloadDeadLoaderClasses();
  EXPECT_EQ(findLoadedClass(view("u/Base")), nullptr);
  EXPECT_EQ(findLoadedClass(view("u/Derived")), nullptr);
}

}  // namespace
}  // namespace ixo
