/*
 * Tests the process natives, called directly inside a bundled library fixture. The tests cover
 * reading the platform record from a holder object, starting a child and using its stream and
 * process peers, ignoring ids that name no process, and the raises for a failed start and for
 * asking a running child's exit value. exec passes a rooted String array to nativeProcessExec and
 * copies the kExecSlots peer ids from the array it answers. Those ids are then looked up in
 * peerTable() and released by kind at the end of a test.
 */
#include "natives/process_natives.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bundled_library_fixture.h"
#include "platform/child_process.h"
#include "platform/stream.h"
#include "vm/heap/heap.h"
#include "vm/heap/native_access.h"
#include "vm/heap/peer_table.h"

namespace ixo {
namespace {

using classtest::CompiledJava;
using classtest::view;

// The process natives called directly: each call runs inline.
class ProcessNativesTest : public classtest::BundledLibraryTest {
 protected:
  static void SetUpTestSuite() {
    // One compiled class, test/Holder, serves the whole suite; the tests store their values in the
    // slot objectBody(...)[1] of its instances.
    java_ = std::make_unique<CompiledJava>(std::vector<std::pair<std::string, std::string>>{
        {"Holder.java", "package test; public class Holder { public Object first; }"}});
  }
  static void TearDownTestSuite() { java_.reset(); }

  void SetUp() override { setUpLibrary(*java_); }

  static uint32_t rooted(uint32_t handle) {
    // Roots the handle so it stays reachable while the test holds it; a failed push fails the
    // test, but the handle is returned anyway.
    EXPECT_TRUE(pushNativeRoot(handle));
    return handle;
  }

  static uint32_t strings(const std::vector<std::string>& texts) {
    uint32_t array = rooted(newObjectArray(heap().stringClass, static_cast<int32_t>(texts.size())));
    // javaString allocates after the array is rooted, so the array stays reachable while its
    // elements are filled.
    for (size_t i = 0; i < texts.size(); ++i) arrayElements<uint32_t>(objectBody(array))[i] = javaString(texts[i]);
    return array;
  }

  // Starts the command; the four peer ids, or none after a raise.
  static std::vector<uint32_t> exec(const std::vector<std::string>& command) {
    // The command array is the second argument word; the other words are passed as 0.
    uint32_t args[] = {0, strings(command), 0, 0, 0};
    uint32_t result = nativeProcessExec(args);
    // A result of 0 means the native raised; callers check raised() for which.
    if (result == 0) return {};
    const uint32_t* ids = arrayElements<uint32_t>(objectBody(result));
    return {ids, ids + kExecSlots};
  }

  // All the bytes of a stream peer.
  static std::string readAll(uint32_t id) {
    auto* stream = peerTable().findAs<Stream>(id, PeerKind::kStream);
    std::string text;
    char buffer[64];
    // Reads 64 bytes at a time until read returns 0 or less; an id with no stream peer gives an
    // empty text.
    for (int32_t n; stream != nullptr && (n = stream->read(buffer, sizeof buffer)) > 0;) text.append(buffer, n);
    return text;
  }

  static int32_t waitFor(uint32_t id) {
    uint32_t args[] = {0, id};
    return static_cast<int32_t>(nativeProcessWaitFor(args));
  }

  static void release(const std::vector<uint32_t>& ids) {
    for (int32_t slot = 0; slot < kExecSlots; ++slot) {
      // The process slot is released as a process peer and the other slots as stream peers.
      peerTable().release(ids[slot], slot == kExecProcess ? PeerKind::kProcess : PeerKind::kStream);
    }
  }

  static inline std::unique_ptr<CompiledJava> java_;
};

// The record is read from whatever the language side passes: a short
// array gives its ints and zeros after them, anything else all zeros.
TEST_F(ProcessNativesTest, ThePlatformRecordTakesWhatTheArrayHolds) {
  uint32_t holder = rooted(newInstance(requireClass(view("test/Holder"), 0)));
  uint32_t two = rooted(newArray(kTypeInt, 2));
  arrayElements<int32_t>(objectBody(two))[0] = 11;
  arrayElements<int32_t>(objectBody(two))[1] = 22;
  uint32_t ten = rooted(newArray(kTypeInt, 10));
  for (int32_t i = 0; i < 10; ++i) arrayElements<int32_t>(objectBody(ten))[i] = i + 1;
  struct Case {
    uint32_t first;
    std::vector<int32_t> expected;
  };
  const Case cases[] = {
      {two, {11, 22, 0, 0, 0, 0, 0, 0}},
      {ten, {1, 2, 3, 4, 5, 6, 7, 8}},
      {0, {0, 0, 0, 0, 0, 0, 0, 0}},
      {rooted(newArray(kTypeByte, 32)), {0, 0, 0, 0, 0, 0, 0, 0}},
      {rooted(javaString("not an array")), {0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    // The candidate goes into the Holder's slot, and the record is filled with -7 so that any
    // value the reader leaves alone would show.
    objectBody(holder)[1] = c.first;
    ProcessPlatformRecord record;
    std::fill(std::begin(record.values), std::end(record.values), -7);
    readProcessPlatformRecord(holder, record);
    EXPECT_EQ(std::vector<int32_t>(record.values, record.values + 8), c.expected);
  }
  ProcessPlatformRecord none;
  // A null holder is also read as all zeros.
  readProcessPlatformRecord(0, none);
  EXPECT_EQ(none.values[7], 0);
}

TEST_F(ProcessNativesTest, AChildsStreamsAndExitCodeArePeers) {
  // The command line is split again at blanks: the script comes from a file.
  std::string script = java_->path("child.sh");
  // The script reads a line from stdin, echoes it on stdout, writes to stderr and exits with 4.
  std::ofstream(script) << "read line; echo got-$line; echo oops >&2; exit 4\n";
  std::vector<uint32_t> ids = exec({"/bin/sh", script});
  ASSERT_EQ(raised(), "");
  ASSERT_EQ(ids.size(), 4u);
  auto* input = peerTable().findAs<Stream>(ids[kExecInputStream], PeerKind::kStream);
  ASSERT_NE(input, nullptr);
  // The input is written before the output is read, since the child waits on read until a line
  // arrives.
  EXPECT_TRUE(input->write("x\n", 2));
  EXPECT_EQ(readAll(ids[kExecOutputStream]), "got-x\n");
  EXPECT_EQ(readAll(ids[kExecErrorStream]), "oops\n");
  EXPECT_EQ(waitFor(ids[kExecProcess]), 4);

  uint32_t process = rooted(newInstance(requireClass(view("test/Holder"), 0)));
  objectBody(process)[1] = ids[kExecProcess];
  // nativeProcessExitValue takes an object whose slot holds the process id, while waitFor takes
  // the id itself.
  uint32_t args[] = {process};
  EXPECT_EQ(nativeProcessExitValue(args), 4u);
  EXPECT_EQ(raised(), "");
  release(ids);
}

// Ids the language side hands back may be stale or of another kind: a wait
// on one answers 0 at once, an exit value 0, a destroy nothing.
TEST_F(ProcessNativesTest, WaitExitValueAndDestroyIgnoreIdsThatNameNoProcess) {
  std::vector<uint32_t> ids = exec({"/bin/true"});
  ASSERT_EQ(ids.size(), 4u);
  EXPECT_EQ(waitFor(ids[kExecProcess]), 0);
  release(ids);
  uint32_t holder = rooted(newInstance(requireClass(view("test/Holder"), 0)));
  // The released process id, a stream id, an unrelated value and 0: none of them names a live
  // process.
  for (uint32_t id : {ids[kExecProcess], ids[kExecOutputStream], 0x5555u, 0u}) {
    EXPECT_EQ(waitFor(id), 0);
    objectBody(holder)[1] = id;
    uint32_t args[] = {holder};
    EXPECT_EQ(nativeProcessExitValue(args), 0u);
    nativeProcessDestroy(args);
    EXPECT_EQ(raised(), "");
  }
}

TEST_F(ProcessNativesTest, FailuresRaiseWithTheReason) {
  // An empty command raises IOException with a fixed message, and a program that does not exist
  // raises the same class.
  EXPECT_TRUE(exec({}).empty());
  EXPECT_EQ(pendingFailure().message, "No command given!");
  EXPECT_EQ(raised(), "java/io/IOException");
  EXPECT_TRUE(exec({"/no/such/program"}).empty());
  EXPECT_EQ(raised(), "java/io/IOException");

  std::vector<uint32_t> ids = exec({"/bin/sleep", "30"});
  ASSERT_EQ(ids.size(), 4u);
  uint32_t process = rooted(newInstance(requireClass(view("test/Holder"), 0)));
  objectBody(process)[1] = ids[kExecProcess];
  uint32_t args[] = {process};
  nativeProcessExitValue(args);
  EXPECT_EQ(pendingFailure().message, "Process still running.");
  EXPECT_EQ(raised(), "java/lang/IllegalThreadStateException");
  // The destroy ends the sleeping child, and waitFor then answers -1 per this expectation.
  nativeProcessDestroy(args);
  EXPECT_EQ(waitFor(ids[kExecProcess]), -1);
  release(ids);

  // Called with a null argument array, it still raises UnsatisfiedLinkError.
  nativeAlwaysUnsatisfiedLink(nullptr);
  EXPECT_EQ(raised(), "java/lang/UnsatisfiedLinkError");
}

}  // namespace
}  // namespace ixo
