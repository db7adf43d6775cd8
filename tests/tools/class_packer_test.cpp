/*
 * Tests that packClasses folds the .class entries into one class pool that the machine's container
 * reader can register and search, and that it refuses any input the packed form cannot express.
 * The fixture packs a copy of the entries, writes the packed image, keeps its bytes alive and
 * registers them with a Containers table. Helper methods then read the pool's little-endian
 * bucket, chain and slot tables directly, so the tests check the layout itself and not only
 * lookups. A last test runs the built ixo_pack tool with -p and compares its image and its error
 * text.
 */
#include "tools/class_packer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "../vm/class_file_writer.h"
#include "../win32/scratch_directory.h"
#include "vm/classes/class_record.h"
#include "vm/classes/container.h"

namespace ixo::tools {
namespace {

using classtest::ClassWriter;
using classtest::u16;

std::string text(ImageBytes bytes) {
  return bytes.data == nullptr ? "<none>" : std::string(reinterpret_cast<const char*>(bytes.data), bytes.length);
}

ByteView key(const std::string& name) { return ByteView(name.data(), static_cast<int32_t>(name.size()), false); }

// Packed tables are little-endian, unlike the big-endian class records read with bigEndian32
// below: bytes 0x34 0x12 give 0x1234.
uint32_t littleEndian16(const uint8_t* p) { return p[0] | (uint32_t{p[1]} << 8); }
uint32_t littleEndian32(const uint8_t* p) { return littleEndian16(p) | (littleEndian16(p + 2) << 16); }

// A class with only a public no-argument <init>, enough for the packer to define it; objectEntry
// passes an empty superclass name so that java/lang/Object has none.
ClassWriter withConstructor(const std::string& name, const std::string& superName = "java/lang/Object") {
  ClassWriter writer(name, superName);
  writer.addMethod(0x0001, "<init>", "()V", {writer.attribute("Code", writer.codeBody("\xB1"))});
  return writer;
}

ImageEntry classEntry(const std::string& name, const std::string& bytes) { return {name + ".class", bytes}; }

ImageEntry objectEntry() { return classEntry("java/lang/Object", withConstructor("java/lang/Object", "").bytes()); }

// Packed images registered with the machine's own container table.
class ClassPackerTest : public ::testing::Test {
 protected:
  // Takes the entries by value because packClasses rewrites the list it is given. The image bytes
  // go into a deque, whose push_back leaves earlier strings in place, because each registered
  // image keeps pointing into its own bytes. Returns nullptr when registration refuses the image.
  ContainerImage* pack(std::vector<ImageEntry> entries, Containers& into) {
    std::string error;
    EXPECT_TRUE(packClasses(entries, error)) << error;
    std::string image;
    EXPECT_TRUE(writePackedContainerImage(entries, image, error)) << error;
    images_.push_back(image);
    return into.registerImage(reinterpret_cast<const uint8_t*>(images_.back().data()),
                               static_cast<int64_t>(images_.back().size()), nullptr);
  }

  // The class pool as the machine reads it: the classes reached through
  // their buckets, by name.
  uint32_t indexByBucket(const std::string& name) {
    // The UTF pool is taken to run from globalUtfPool to the end of the class pool, so that
    // utfPoolText can bound its reads.
    ImageBytes utf{table.globalUtfPool, static_cast<uint32_t>(table.classPool.data + table.classPool.length -
                                                              table.globalUtfPool)};
    // Buckets hold 16-bit class indexes. Each chain record is four bytes: a word whose low 14 bits
    // locate the name in the UTF pool, then the next index. Index 0 ends a chain and also means
    // not found.
    uint32_t index = littleEndian16(table.packedClassBuckets + 2 * ClassTable::bucketOf(key(name)));
    for (; index != 0; index = littleEndian16(table.packedClassChains + 4 * index + 2)) {
      ByteView found = utfPoolText(utf, littleEndian16(table.packedClassChains + 4 * index) & 0x3FFF);
      if (std::string(found.text, found.length) == name) return index;
    }
    return 0;
  }
  const uint8_t* classData(uint32_t index) {
    // An odd slot marks a class that is present, and its other bits give the byte offset from
    // classPoolBase; for example, slot 0x41 gives offset 0x20. An even slot yields nullptr.
    uint32_t slot = littleEndian32(table.packedClassTable + 4 * index);
    return (slot & 1) == 0 ? nullptr : table.classPoolBase + (slot >> 1);
  }

  // Declared before table, because members are built in declaration order and table is constructed
  // from providers.
  ResourceProviders providers;
  Containers table{providers};

 private:
  std::deque<std::string> images_;
};

TEST_F(ClassPackerTest, ClassFilesBecomeOneAlignedClassPoolBesideTheOtherEntries) {
  ClassWriter shape = withConstructor("p/ab");
  shape.addField(0x0001, "x", "I");
  shape.addField(0x0008, "wide", "J");
  shape.addField(0x0008, "other", "I");
  shape.addMethod(0x0109, "poke", "(I)V");
  // "p/ab" and "p/ba" hash alike: one bucket, one chain.
  std::vector<ImageEntry> entries = {objectEntry(), classEntry("p/ab", shape.bytes()),
                                     classEntry("p/ba", withConstructor("p/ba", "p/ab").bytes()),
                                     {"res/data.txt", "data"}, {"zz", "last"}};
  // Paddings 0 to 7 cover every remainder modulo 8, so the alignment check below holds for any
  // offset of the pool.
  for (size_t padding = 0; padding < 8; ++padding) {
    std::vector<ImageEntry> padded = entries;
    // An entry before the pool moves it by each amount.
    padded.push_back({"A", std::string(padding, 'x')});
    // A fresh table for each image keeps these eight registrations out of the fixture's table,
    // which the checks after the loop read.
    Containers own{providers};
    ContainerImage* image = pack(padded, own);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ((own.classPoolBase - image->image) % 8, 0) << padding;
    EXPECT_EQ(text(image->find(key("A"), nullptr)), std::string(padding, 'x'));
    EXPECT_EQ(text(image->find(key("zz"), nullptr)), "last");
    EXPECT_EQ(text(image->find(key("res/data.txt"), nullptr)), "data");
    // A class file folded into the pool is no longer an entry of its own.
    EXPECT_EQ(text(image->find(key("p/ab.class"), nullptr)), "<none>");
  }
  // Classes in name order from index 1; the static-slot table holds a long
  // and an int, the native table one native.
  ASSERT_NE(pack(entries, table), nullptr);
  const uint8_t* pool = table.classPoolBase;
  // The first word is 3, the number of classes packed here.
  EXPECT_EQ(littleEndian32(pool), 3u);
  EXPECT_EQ(littleEndian32(pool + 4), 4u);
  EXPECT_EQ(littleEndian32(pool + 8), 12u);
  // This confirms the premise of the comment above, so the lookups that follow must walk past a
  // chain's first record.
  EXPECT_EQ(ClassTable::bucketOf(key("p/ab")), ClassTable::bucketOf(key("p/ba")));
  const char* names[] = {"java/lang/Object", "p/ab", "p/ba"};
  // Byte order puts java/lang/Object before p/ab and p/ba, which gives indexes 1, 2 and 3.
  for (uint32_t index = 1; index <= 3; ++index) {
    EXPECT_EQ(indexByBucket(names[index - 1]), index);
    const uint8_t* data = classData(index);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(bigEndian32(data), 0x15700d53u);
    // Each class record carries its own pool index at byte 8.
    EXPECT_EQ(bigEndian16(data + 8), index);
    EXPECT_EQ((data - pool) % 8, 0);
  }
}

TEST_F(ClassPackerTest, WhatThePackedFormCannotHoldIsRefused) {
  ClassWriter handles("p/H");
  // A raw constant-pool entry with tag 0x12, which the packer must refuse with the tag-18 message
  // below.
  handles.raw("\x12" + u16(0) + u16(0));
  ClassWriter missing = withConstructor("p/B");
  missing.classRef("p/Gone");
  ClassWriter manyFields("p/B");
  // Fields f0 to f64 make 65, so the reference built next points at f64, one past the 64 that a
  // packed field reference can reach.
  for (int i = 0; i <= 64; ++i) manyFields.addField(0x0001, "f" + std::to_string(i), "I");
  manyFields.raw("\x09" + u16(manyFields.classRef("p/B")) +
                 u16(manyFields.raw("\x0C" + u16(manyFields.utf8("f64")) + u16(manyFields.utf8("I")))));
  ClassWriter noMethod("p/B");
  noMethod.raw("\x0A" + u16(noMethod.classRef("p/B")) +
               u16(noMethod.raw("\x0C" + u16(noMethod.utf8("nothing")) + u16(noMethod.utf8("()V")))));
  ClassWriter farCode("p/B");
  // Each of the three methods carries about 40000 bytes of code, so m2's code starts more than
  // 65535 bytes after its record while m0's does not.
  std::string longCode = farCode.codeBody(std::string(40000, '\0') + "\xB1");
  for (const char* name : {"m0", "m1", "m2"}) {
    farCode.addMethod(0x0001, name, "()V", {farCode.attribute("Code", longCode)});
  }
  ClassWriter manyTexts("p/B");
  // 16400 texts is just over the 16384 that the 14-bit name field above can address.
  for (int i = 0; i < 16400; ++i) manyTexts.utf8("t" + std::to_string(i));
  std::vector<ImageEntry> tooMany;
  for (int i = 0; i < 1024; ++i) {
    std::string name = "c/C" + std::to_string(i);
    tooMany.push_back(classEntry(name, ClassWriter(name).bytes()));
  }
  const struct {
    std::vector<ImageEntry> entries;
    std::string error;
  } cases[] = {
      {{{"p/X.class", "junk"}}, "p/X.class is not a class file"},
      {{classEntry("p/X", ClassWriter("p/X").bytes().substr(0, 12))}, "p/X.class is corrupt at byte 10"},
      {{classEntry("p/H", handles.bytes())},
       "p/H.class: constant-pool tag 18 (method handles and types, dynamic constants, modules) cannot be packed"},
      {{objectEntry(), classEntry("p/C", withConstructor("p/B").bytes())}, "p/C.class holds the class p/B"},
      {{objectEntry(), classEntry("p/B", withConstructor("p/B", "p/Missing").bytes())},
       "cannot define p/B: java/lang/NoClassDefFoundError p/Missing"},
      {{objectEntry(), classEntry("p/B", missing.bytes())},
       "p/B: refers to the class p/Gone, which is not among the packed classes"},
      {{objectEntry(), classEntry("p/B", manyFields.bytes())},
       "p/B: the field p/B.f64 is field 64 of its class; packed field references reach only 64"},
      {{objectEntry(), classEntry("p/B", noMethod.bytes())},
       "p/B: the method p/B.nothing()V is neither in its class's method table nor in its interfaces"},
      {{objectEntry(), classEntry("p/B", farCode.bytes())},
       "p/B: the code of m2()V lies more than 65535 bytes after its method record"},
      {{objectEntry(), classEntry("p/B", manyTexts.bytes())},
       "more than 16384 texts: a packed constant-pool word reaches only those"},
      {tooMany, "1024 classes: a class pool holds at most 1023"},
      {{objectEntry(), {"_ClassPool_", "x"}}, "the entries already hold a class pool"},
      {{objectEntry(), objectEntry()}, "the entry name java/lang/Object.class is given twice"},
  };
  // Saved before the failures, so that the final check can show a refused pack leaves the
  // machine's class hook as it was.
  auto poolLookup = classHooks().findInClassPool;
  for (const auto& c : cases) {
    // A copy, because packClasses may rewrite the list and the cases are const.
    std::vector<ImageEntry> entries = c.entries;
    std::string error;
    EXPECT_FALSE(packClasses(entries, error)) << c.error;
    EXPECT_EQ(error, c.error);
  }
  // The machine's own tables were left as they were.
  EXPECT_EQ(findLoadedClass(key("p/B")), nullptr);
  EXPECT_EQ(classHooks().findInClassPool, poolLookup);
}

TEST_F(ClassPackerTest, IxoPackWritesPackedContainersWithOptionP) {
  ScratchDirectory scratch;
  std::filesystem::create_directories(scratch.path("in/java/lang"));
  scratch.write("in/java/lang/Object.class", objectEntry().data);
  scratch.write("in/notes.txt", "notes");
  std::string tool = std::string(IXO_BUILD_DIR) + "/ixo_pack";
  // stderr goes to err.txt so that the tool's message can be compared exactly.
  std::string command = tool + " -p -o " + scratch.path("out.ixo") + " " + scratch.path("in") + " 2>" +
                        scratch.path("err.txt");
  ASSERT_EQ(std::system(command.c_str()), 0) << scratch.read("err.txt");
  std::string image = scratch.read("out.ixo");
  ContainerImage* registered = table.registerImage(reinterpret_cast<const uint8_t*>(image.data()),
                                                   static_cast<int64_t>(image.size()), nullptr);
  ASSERT_NE(registered, nullptr);
  EXPECT_EQ(text(registered->find(key("notes.txt"), nullptr)), "notes");
  // The packed Object is the only class, so it takes index 1.
  EXPECT_EQ(indexByBucket("java/lang/Object"), 1u);

  ClassWriter handles("p/H");
  handles.raw("\x12" + u16(0) + u16(0));
  std::filesystem::create_directories(scratch.path("in/p"));
  scratch.write("in/p/H.class", handles.bytes());
  // The same command now meets a class it cannot pack and must exit with a nonzero status,
  // prefixing the packer's own message with the tool's name.
  EXPECT_NE(std::system(command.c_str()), 0);
  EXPECT_EQ(scratch.read("err.txt"),
            "ixo_pack: p/H.class: constant-pool tag 18 (method handles and types, dynamic constants, modules) cannot "
            "be packed\n");
}

}  // namespace
}  // namespace ixo::tools
