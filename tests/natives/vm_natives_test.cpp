/*
 * Tests the VM natives by calling their functions directly, with the argument words in a vector.
 * The fixture defines the exceptions they raise, a String with value and interned fields, and two
 * small int classes, and it installs a fresh SystemHost. It saves the launcher settings, the
 * natives' state and the String class, and TearDown restores them. outputOf captures what a print
 * native writes to standard output or error. A separate test checks that vmNatives() binds each
 * function at the key of its row in the table file, for both the console and the windowed build.
 */
#include "natives/vm_natives.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <ctime>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "../vm/machine_fixture.h"
#include "../win32/directory_image.h"
#include "../win32/message_box_recorder.h"
#include "platform/host.h"
#include "platform/stream.h"
#include "tools/native_table.h"
#include "vm/classes/class_arena.h"
#include "vm/classes/container.h"
#include "vm/classes/pending_exception.h"
#include "vm/heap/heap.h"
#include "vm/heap/native_access.h"
#include "vm/heap/peer_table.h"
#include "vm/start/launcher.h"
#include "vm/threads/scheduler.h"
#include "vm/threads/vm_thread.h"
#include "win32/dialogs.h"
#include "win32/files.h"
#include "win32/handle_table.h"

namespace ixo {
namespace {

using classtest::ClassWriter;

// Everything written to standard output (or error) while `write` runs. The
// stand-in keeps a copy of each standard descriptor behind its standard
// handle; closing the handle makes the next write copy the descriptor in
// place, the captured one and afterwards the restored one.
template <typename Write>
std::string outputOf(bool error, Write write) {
  DWORD which = error ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE;
  error ? testing::internal::CaptureStderr() : testing::internal::CaptureStdout();
  CloseHandle(GetStdHandle(which));
  write();
  CloseHandle(GetStdHandle(which));
  return error ? testing::internal::GetCapturedStderr() : testing::internal::GetCapturedStdout();
}

// Passes args.data() with no length, so an empty vector suits natives that read no word.
uint32_t call(NativeFunction native, std::vector<uint32_t> args = {}) { return native(args.data()); }

// The machine with the classes these natives make and raise, a console
// host, and the launcher's settings and the natives' own state put back
// afterwards.
class VmNativesTest : public classtest::MachineTest {
 protected:
  void SetUp() override {
    setUpMachine(NativeRows());
    defineCoreClasses();
    for (const char* name : {"java/lang/NullPointerException", "java/lang/ArrayIndexOutOfBoundsException",
                             "java/lang/IllegalArgumentException", "java/lang/UnsupportedOperationException"}) {
      ASSERT_NE(defineEmpty(name, "java/lang/Throwable"), nullptr) << name;
    }
    // Saved because newString builds Strings of the installed class, which the line below
    // replaces.
    savedStringClass_ = heap().stringClass;
    // String's fields as the class library has them: its characters and
    // the word that marks an interned String.
    ClassWriter stringWriter("java/lang/String");
    stringWriter.addField(0, "value", "[C");
    stringWriter.addField(0, "interned", "I");
    heap().stringClass = define("java/lang/String", stringWriter.bytes());
    // Pair has int fields at body words 1 and 2. Single has one, used below as a peer holder in
    // word 1.
    pairClass_ = defineWithFields("test/Pair", {"first", "second"});
    singleClass_ = defineWithFields("test/Single", {"peer"});
    // The host and the launcher settings are process-wide and tests write them, so each is saved
    // here for TearDown.
    savedHost_ = systemHost;
    host_ = std::make_unique<SystemHost>();
    systemHost = host_.get();
    savedState_ = vmNativeState();
    savedProfileFlags_ = startSettings().profileFlags;
    savedPocketProfile_ = startSettings().pocketProfile;
    savedSystemBarSize_ = startSettings().systemBarSize;
    savedRotationMode_ = startSettings().rotationMode;
    startSettings().vmFlags = 0;
    startSettings().profileFlags = 0;
    startSettings().pocketProfile = 0;
    // With -1, parameters 23 and 24 answer the platform's measure, as the parameters test expects.
    startSettings().systemBarSize = -1;
  }

  void TearDown() override {
    // Peers a test added are released here, so none outlives the test.
    peerTable().releaseAll();
    vmNativeState() = savedState_;
    startSettings().profileFlags = savedProfileFlags_;
    startSettings().pocketProfile = savedPocketProfile_;
    startSettings().systemBarSize = savedSystemBarSize_;
    startSettings().rotationMode = savedRotationMode_;
    // nativeExit sets this flag, and it is cleared so the next test does not see the machine
    // stopping.
    schedulerState().exitRequested = false;
    systemHost = savedHost_;
    // Freed only after systemHost points back to the saved host, so the global never points at a
    // destroyed host.
    host_.reset();
    heap().stringClass = savedStringClass_;
    MachineTest::TearDown();
  }

  // Every field gets the same descriptor, int unless one is given. A failed define is reported and
  // returns nullptr.
  ClassRecord* defineWithFields(const std::string& name, std::initializer_list<const char*> fields,
                                const char* descriptor = "I") {
    ClassWriter writer(name);
    for (const char* field : fields) writer.addField(0, field, descriptor);
    ClassRecord* record = define(name, writer.bytes());
    EXPECT_NE(record, nullptr) << name;
    return record;
  }

  static uint32_t string(const std::u16string& text) {
    return newString(static_cast<int32_t>(text.size()), nullptr, text.data());
  }
  static uint32_t byteArray(const std::string& bytes) {
    uint32_t array = newArray(kTypeByte, static_cast<int32_t>(bytes.size()));
    // The array has exactly bytes.size() elements, zeros included.
    std::memcpy(ArrayRange(array).data(), bytes.data(), bytes.size());
    return array;
  }
  static uint32_t charArray(const std::u16string& chars) {
    uint32_t array = newArray(kTypeChar, static_cast<int32_t>(chars.size()));
    // Two bytes for each char16_t element.
    std::memcpy(ArrayRange(array).data(), chars.data(), 2 * chars.size());
    return array;
  }

  ClassRecord* pairClass_ = nullptr;
  ClassRecord* singleClass_ = nullptr;
  std::unique_ptr<SystemHost> host_;

 private:
  ClassRecord* savedStringClass_ = nullptr;
  SystemHost* savedHost_ = nullptr;
  VmNativeState savedState_;
  uint32_t savedProfileFlags_ = 0;
  uint8_t savedPocketProfile_ = 0;
  int32_t savedSystemBarSize_ = 0;
  int32_t savedRotationMode_ = 0;
};

// ---- The rows ----

TEST(VmNativeRowsTest, EachNativeSitsAtTheKeyOfItsRowInTheTableFile) {
  // Keys are names from the file's description column. A function listed under several names, such
  // as nativeConstantMinusOne, must sit at each of their keys.
  const std::map<std::string, NativeFunction> functions = {
      {"nativeExit", nativeExit},
      {"nativeGc", nativeGc},
      {"nativeCheckResidentVm", nativeCheckResidentVm},
      {"nativeRotationMode", nativeRotationMode},
      {"nativePrint", nativePrint},
      {"nativeTraceControl", nativeTraceControl},
      {"nativeShowUncaughtException", nativeShowUncaughtException},
      {"nativeDismissSplash", nativeDismissSplash},
      {"nativeSetBodyWord2", nativeSetBodyWord2},
      {"nativeVmParameter", nativeVmParameter},
      {"nativeReleasePeer", nativeReleasePeer},
      {"nativeNativeRefCount", nativeNativeRefCount},
      {"nativeReleaseNativeObject", nativeReleaseNativeObject},
      {"nativeOpenResourceStream", nativeOpenResourceStream},
      {"nativeCheckEvents", nativeCheckEvents},
      {"nativeSystemConstant25", nativeConstant25},
      {"nativeSystemUnsupported", nativeSystemUnsupported},
      {"nativeSystemConstantOne", nativeConstantOne},
      {"nativeSystemConstantMinusOne", nativeConstantMinusOne},
      {"nativeStubMinusOne", nativeConstantMinusOne},
      {"nativeStubZero", nativeNoOp},
      {"nativeStubZeroB", nativeNoOp},
      {"nativeStubTextMinusOne", nativeConstantMinusOne},
      {"nativeTimeZoneName", nativeTimeZoneName},
  };
  std::ifstream in(IXO_SOURCE_DIR "/tools/natives.tsv", std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  tools::NativeTable table;
  std::string error;
  ASSERT_TRUE(tools::parseNativeTable(text.str(), table, error)) << error;
  std::map<uint32_t, NativeFunction> expected;
  for (const tools::NativeRow& row : table.rows) {
    auto found = functions.find(row.description);
    if (found != functions.end()) expected[row.key] = found->second;
  }
  // Every name must be found in the file, or its function would go unchecked.
  ASSERT_EQ(expected.size(), functions.size());
  for (bool console : {false, true}) {
    std::map<uint32_t, NativeFunction> rows;
    for (const NativeMethodEntry& entry : vmNatives(console))
      EXPECT_TRUE(rows.emplace(entry.key, entry.function).second);
    // The console build prints with its own native.
    std::map<uint32_t, NativeFunction> wanted = expected;
    // In the console build one row's function is replaced by nativeConsolePrint.
    if (console) wanted[0xda9d6165] = nativeConsolePrint;
    // Map equality also fails on any row that is not expected.
    EXPECT_EQ(rows, wanted) << (console ? "console" : "windowed");
  }
}

// ---- Printing ----

TEST_F(VmNativesTest, PrintWritesTheElementsUpToTheLengthOrTheFirstZeroWithinTheArray) {
  // Ten bytes with a zero at index 6. The chars have a zero at index 3.
  const std::string bytes("h\xC3\xA9llo\0xyz", 10);
  const std::u16string chars(u"ab\u00e9\0cd", 6);
  struct Case {
    bool chars;
    int32_t offset;
    int32_t length;
    std::string printed;
  };
  // A length of -1 scans to the first zero: from offset 0 that zero is byte 6, so bytes 0..5
  // print. From 7 no zero follows, so bytes 7..9 print.
  const Case cases[] = {
      {false, 0, -1, "h\xC3\xA9llo"},
      // No zero after the offset: the array's end ends the text.
      {false, 7, -1, "xyz"},
      {false, 10, -1, ""},
      {false, 3, 2, "ll"},
      // A length counts zeros too (the console writes U+0000 as C0 80).
      {false, 5, 3, std::string("o\xC0\x80x")},
      {true, 0, -1, "ab\xC3\xA9"},
      {true, 4, -1, "cd"},
      {true, 1, 2, "b\xC3\xA9"},
      {true, 6, 0, ""},
  };
  for (const Case& c : cases) {
    uint32_t array = c.chars ? charArray(chars) : byteArray(bytes);
    std::string printed = outputOf(false, [&] {
      // Words are a selector, the array, the offset and the length, with -1 as the length for a
      // scan to zero.
      call(nativePrint, {0, array, static_cast<uint32_t>(c.offset), static_cast<uint32_t>(c.length)});
    });
    EXPECT_EQ(printed, c.printed) << (c.chars ? "char[] " : "byte[] ") << c.offset << "," << c.length;
    EXPECT_FALSE(exceptionPending());
  }
  // An array without a zero whose last element ends where the next body
  // begins, and that body's first byte is not zero (its class word carries a
  // flag bit): the scan stops at the array's end.
  uint32_t full = byteArray("abcdefghijklmnop");
  uint32_t next = newInstance(pairClass_);
  // Makes the following body's first byte nonzero, so a scan running past the array would print
  // it.
  objectBody(next)[0] |= kBodyConsidered;
  ASSERT_EQ(reinterpret_cast<char*>(objectBody(next)), reinterpret_cast<char*>(objectBody(full)) + 32);
  EXPECT_EQ(outputOf(false, [&] { call(nativePrint, {0, full, 0, static_cast<uint32_t>(-1)}); }), "abcdefghijklmnop");
}

TEST_F(VmNativesTest, PrintRaisesAndPrintsNothingWhenTheRangeLeavesTheArray) {
  struct Case {
    int32_t offset;
    int32_t length;
  };
  // Each case leaves the 10 elements: a negative offset, an offset past 10, a length past the end,
  // and {5, INT32_MAX}, where offset plus length overflows int32_t.
  const Case cases[] = {{-1, -1}, {-1, 2}, {11, -1}, {0, 11}, {10, 1}, {5, INT32_MAX}};
  for (uint32_t array : {byteArray(std::string(10, 'a')), charArray(std::u16string(10, u'a'))}) {
    for (const Case& c : cases) {
      // Cleared before each case, so expectPending sees only this call's exception.
      clearPendingException();
      std::string printed = outputOf(false, [&] {
        call(nativePrint, {0, array, static_cast<uint32_t>(c.offset), static_cast<uint32_t>(c.length)});
      });
      EXPECT_EQ(printed, "") << c.offset << "," << c.length;
      expectPending("java/lang/ArrayIndexOutOfBoundsException", "");
    }
  }
}

TEST_F(VmNativesTest, ConsolePrintWritesBytesRawToTheSelectorsStreamAndCharsToTheConsole) {
  // A lone 0x80 is not valid UTF-8. The zero at index 2 ends the scan after "a".
  uint32_t bytes =
      byteArray(std::string("\x80"
                            "a\0b",
                            4));
  uint32_t chars = charArray(u"\u00e9!");
  auto printBytes = [&](NativeFunction native, uint32_t selector) {
    call(native, {selector, bytes, 0, static_cast<uint32_t>(-1)});
  };
  // The windowed build decodes the stray byte as U+FFFD first.
  EXPECT_EQ(outputOf(false, [&] { printBytes(nativePrint, 0); }),
            "\xEF\xBF\xBD"
            "a");
  EXPECT_EQ(outputOf(false, [&] { printBytes(nativeConsolePrint, 0); }),
            "\x80"
            "a");
  std::string standardOutput;
  // Standard error is captured on the outside and standard output inside, so what selector 1
  // writes to each can be told apart.
  std::string standardError = outputOf(true, [&] {
    standardOutput = outputOf(false, [&] {
      // With selector 1 the bytes go to standard error, while the char array below still goes to
      // standard output as UTF-8.
      printBytes(nativeConsolePrint, 1);
      call(nativeConsolePrint, {1, chars, 0, 2});
      // Null and other arrays print the empty text.
      call(nativeConsolePrint, {1, 0, 0, 5});
      call(nativeConsolePrint, {0, newArray(kTypeInt, 3), 0, 3});
    });
  });
  EXPECT_EQ(standardError,
            "\x80"
            "a");
  EXPECT_EQ(standardOutput, "\xC3\xA9!");
  EXPECT_FALSE(exceptionPending());
}

// ---- Machine parameters ----

TEST_F(VmNativesTest, MachineParametersAreReadAndChangedByCode) {
  constexpr uint32_t kGet = 1;
  constexpr uint32_t kSet = 0;
  struct Step {
    int32_t code;
    uint32_t value;
    uint32_t get;
    uint32_t result;
  };
  // Applied in order: each step sees the changes of those before it.
  const Step steps[] = {
      {4, 0, kGet, 0},
      {20, 0x10008, kSet, 0},
      {4, 0, kGet, 0x10008},
      // 21 clears bits: here the low-colour bit.
      {21, 8, kSet, 0},
      {4, 0, kGet, 0x10000},
      {20, 0x100000, kSet, 0},
      {4, 0, kGet, 0x110000},
      {2, 5, kSet, 0},
      {2, 0, kGet, 1},
      {2, 0, kSet, 0},
      {2, 0, kGet, 0},
      // Reading parameter 10 sets it from the value.
      {10, 7, kGet, 1},
      {10, 0, kSet, 0},
      {100, 0, kGet, 2},
      {101, 0, kGet, 10},
      {102, 0, kGet, 20},
      {101, static_cast<uint32_t>(-1), kSet, 0},
      {101, 0, kGet, static_cast<uint32_t>(-1)},
      {102, 0, kGet, 20},
      // Without a system bar of its own, the platform's measure.
      {23, 0, kGet, 26},
      {24, 0, kGet, 26},
      {999, 5, kGet, 0},
      {999, 5, kSet, 0},
  };
  // Each step gives a code, a value, a get flag and the answer. Code 4 reads the flags that 20
  // sets and 21 clears: 0x10008 with 8 cleared leaves 0x10000, and adding 0x100000 gives 0x110000.
  for (const Step& step : steps) {
    EXPECT_EQ(call(nativeVmParameter, {static_cast<uint32_t>(step.code), step.value, step.get}), step.result)
        << (step.get ? "get " : "set ") << step.code << " " << step.value;
  }
  // The flags written through codes 20 and 21 end up in startSettings().profileFlags.
  EXPECT_EQ(startSettings().profileFlags, kProfileMobile | kProfileSplashOnWindow);
  // Parameter 10 was raised by the read with 7 and cleared by the set with 0.
  EXPECT_FALSE(vmNativeState().parameter10);
  // The window layer's event queues read the interval set here.
  EXPECT_EQ(holdingIntervals().resize.load(), -1);
  // Back to the 10 read at the start, since TearDown does not restore this interval.
  holdingIntervals().resize = 10;
  // Once the launcher has a system bar size, parameter 24 answers it instead of the platform's 26.
  startSettings().systemBarSize = 35;
  EXPECT_EQ(call(nativeVmParameter, {24, 0, kGet}), 35u);
}

TEST_F(VmNativesTest, MachineFiguresFollowTheHeapTheThreadsAndTheClassArea) {
  auto figure = [](uint32_t code) { return call(nativeVmParameter, {code, 0, 1}); };
  uint32_t objects = figure(200);
  uint32_t heapBytes = figure(202);
  uint32_t classBytes = figure(203);
  ASSERT_NE(newArray(kTypeInt, 4), 0u);
  // One new array counts as exactly one more object.
  EXPECT_EQ(figure(200), objects + 1);
  // A handle's 16 bytes and a body of a 16-byte header and four ints.
  EXPECT_EQ(figure(202), heapBytes + 16 + 32);
  ASSERT_NE(defineWithFields("test/Another", {"x"}), nullptr);
  // Only growth is checked, because a class record's size depends on the class.
  EXPECT_GT(figure(203), classBytes);
  uint32_t threads = figure(201);
  VmThread* thread = allocThreadContext();
  ASSERT_NE(thread, nullptr);
  // A context is counted only while inUse. The flag is cleared at the end, so the context goes
  // back to being free.
  thread->inUse = true;
  EXPECT_EQ(figure(201), threads + 1);
  thread->inUse = false;
}

TEST_F(VmNativesTest, RotationModeKeepsOneOfTheFourRotations) {
  // A second word of 1 reads and 0 sets, and every call answers the mode after it. 7 and -1 lie
  // outside 0..3, so the mode stays 2.
  EXPECT_EQ(call(nativeRotationMode, {2, 0}), 2u);
  EXPECT_EQ(call(nativeRotationMode, {0, 1}), 2u);
  EXPECT_EQ(call(nativeRotationMode, {7, 0}), 2u);
  EXPECT_EQ(call(nativeRotationMode, {static_cast<uint32_t>(-1), 0}), 2u);
  EXPECT_EQ(startSettings().rotationMode, 2);
}

// ---- Tracing ----

TEST_F(VmNativesTest, TraceControlMovesTheCreationTraceLevelNeverBelowZero) {
  ASSERT_EQ(heap().creationTraceLevel, 0);
  // Code 16 raises the level and 17 lowers it. A lower at 0 stays at 0, so three lowers from 2 end
  // at 0.
  call(nativeTraceControl, {17, 0});
  EXPECT_EQ(heap().creationTraceLevel, 0);
  call(nativeTraceControl, {16, 0});
  call(nativeTraceControl, {16, 0});
  EXPECT_EQ(heap().creationTraceLevel, 2);
  for (int i = 0; i < 3; ++i) call(nativeTraceControl, {17, 0});
  EXPECT_EQ(heap().creationTraceLevel, 0);
}

TEST_F(VmNativesTest, TraceControlPrintsAStringAndCountsTheClassOfAClassObject) {
  uint32_t text = string(u"tr\u00e9ce");
  EXPECT_EQ(outputOf(false,
                     [&] {
                       // Code 0 prints a String as UTF-8 followed by a newline, and a null String
                       // prints nothing at all.
                       call(nativeTraceControl, {0, text});
                       call(nativeTraceControl, {0, 0});
                     }),
            "tr\xC3\xA9"
            "ce\n");
  // Class objects name their record in field 1 and are named back by it.
  ClassRecord* classClass = defineWithFields("java/lang/Class", {"record", "name", "loader", "cachedName"});
  // A real Class object has its record in field 1, and the record points back to the object.
  auto classObject = [&](ClassRecord* record) {
    uint32_t object = newInstance(classClass);
    objectBody(object)[1] = toMetaRef(record);
    record->classObject = object;
    return object;
  };
  uint32_t pair = classObject(pairClass_);
  uint32_t self = classObject(classClass);
  // Code 19 counts a class up and 20 counts it down: two ups and one down leave 1.
  call(nativeTraceControl, {19, pair});
  call(nativeTraceControl, {19, pair});
  call(nativeTraceControl, {20, pair});
  EXPECT_EQ(pairClass_->creationTraceCount, 1);
  // The Class object of Class itself is not counted.
  call(nativeTraceControl, {19, self});
  EXPECT_EQ(classClass->creationTraceCount, 0);
  // An object that only looks like the Class object of a record is none.
  uint32_t forged = newInstance(classClass);
  objectBody(forged)[1] = toMetaRef(pairClass_);
  // forged names pairClass_, but pairClass_->classObject is pair, so it is not counted. Neither is
  // a plain Pair instance.
  call(nativeTraceControl, {19, forged});
  call(nativeTraceControl, {19, newInstance(pairClass_)});
  EXPECT_EQ(pairClass_->creationTraceCount, 1);
}

// ---- Exit, collection, dialogs, host features ----

TEST_F(VmNativesTest, ExitSetsTheMachinesExitFlagAndTheHostsExitCode) {
  ASSERT_FALSE(schedulerState().exitRequested);
  // Exit answers 0 at once. Only the machine's flag and the host's stop flag and exit code change.
  EXPECT_EQ(call(nativeExit, {3}), 0u);
  EXPECT_TRUE(schedulerState().exitRequested);
  EXPECT_TRUE(host_->stop);
  EXPECT_EQ(host_->exitCode, 3);
}

// Records the hard flag as the collector sees it.
bool collectedHard = false;
void recordingCollector() {
  collectedHard = heap().hardCollection;
  heap().hardCollection = false;
}

TEST_F(VmNativesTest, GcCollectsWithTheHardFlagAndPutsTheFlagBack) {
  // First run with the heap's own collector hook.
  EXPECT_EQ(call(nativeGc), 0u);
  heap().hooks.collectGarbage = recordingCollector;
  EXPECT_EQ(call(nativeGc), 0u);
  EXPECT_TRUE(collectedHard);
  EXPECT_FALSE(heap().hardCollection);
}

TEST_F(VmNativesTest, TheUncaughtExceptionDialogAsksUntilAnsweredNo) {
  // The dialog is answered Yes and then No.
  MessageBoxRecorder recorder({IDYES, IDNO});
  uint32_t thread = string(u"main");
  uint32_t message = string(u"java.lang.Error: boom");
  // With a null thread name, the line naming the thread is left out.
  EXPECT_EQ(call(nativeShowUncaughtException, {0, message}), 1u);
  EXPECT_EQ(call(nativeShowUncaughtException, {thread, message}), 1u);
  // After No, the dialog is not shown again, even for a null message. Each call answers 1.
  EXPECT_EQ(call(nativeShowUncaughtException, {thread, 0}), 1u);
  std::vector<win32::RecordedMessageBox> boxes = recorder.boxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, u"java.lang.Error: boom\nContinue to show these errors?");
  EXPECT_EQ(boxes[1].text,
            u"Uncaught exception in thread: main\njava.lang.Error: boom\nContinue to show these errors?");
  EXPECT_EQ(boxes[1].caption, u"Application Error");
  EXPECT_EQ(boxes[1].type, MB_YESNO | MB_SETFOREGROUND);
}

TEST_F(VmNativesTest, MissingHostFeaturesAnswerZeroOrRaise) {
  EXPECT_EQ(call(nativeCheckResidentVm, {1}), 0u);
  EXPECT_EQ(call(nativeCheckEvents, {3}), 0u);
  EXPECT_EQ(call(nativeSystemUnsupported), 0u);
  // Only the unsupported native raises. The other two answer 0 quietly.
  expectPending("java/lang/UnsupportedOperationException", "");
}

// The zone's description comes from the locale services (their format);
// a zone they cannot read answers null.
TEST_F(VmNativesTest, TimeZoneNameDescribesTheZoneOfTheLocaleServices) {
  // TZ is process-wide, so it is saved and restored. tzset follows each change so that the C
  // library reads the zone again.
  const char* saved = getenv("TZ");
  std::string savedZone = saved != nullptr ? saved : "";
  setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
  tzset();
  uint32_t name = call(nativeTimeZoneName);
  EXPECT_FALSE(exceptionPending());
  // The whole description is compared as one string.
  EXPECT_EQ(narrowStringCopy(name), "CET|windows|60;60;0;3;5;0;2;0;0;0;0;10;5;0;3;0;0;0");
  if (saved != nullptr) {
    setenv("TZ", savedZone.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

TEST_F(VmNativesTest, TheEventFlagBelongsToTheRunningGreenThread) {
  // A context on the stack, where only index and threadObject matter.
  VmThread thread;
  thread.index = 3;
  thread.threadObject = 100123;
  ThreadContexts& contexts = threadContexts();
  VmThread* savedRunning = contexts.running;
  // With no running thread the check answers 0.
  EXPECT_EQ(call(nativeCheckEvents, {2}), 0u);
  contexts.running = &thread;
  // For a thread object it has not seen, code 1 answers 1 and code 2 still answers 1, but the next
  // code 1 answers 0.
  EXPECT_EQ(call(nativeCheckEvents, {1}), 1u);
  EXPECT_EQ(call(nativeCheckEvents, {2}), 1u);
  EXPECT_EQ(call(nativeCheckEvents, {1}), 0u);
  // The context taken over by another thread starts with the flag clear.
  thread.threadObject = 100456;
  // A new threadObject in the same context makes code 1 answer 1 again.
  EXPECT_EQ(call(nativeCheckEvents, {1}), 1u);
  contexts.running = savedRunning;
}

// ---- Objects and peers ----

TEST_F(VmNativesTest, SetBodyWord2WritesTheSecondFieldOfInstancesOnly) {
  uint32_t pair = newInstance(pairClass_);
  EXPECT_EQ(call(nativeSetBodyWord2, {pair, 77}), 0u);
  // The value lands in body word 2, the second int field after the class word.
  EXPECT_EQ(objectBody(pair)[2], 77u);
  EXPECT_FALSE(exceptionPending());
  struct Case {
    uint32_t object;
    const char* raised;
  };
  const Case cases[] = {
      {0, "java/lang/NullPointerException"},
      {0x7FFFFFF0, "java/lang/NullPointerException"},
      {newArray(kTypeInt, 4), "java/lang/IllegalArgumentException"},
      {newInstance(singleClass_), "java/lang/IllegalArgumentException"},
      // A reference in field 2 would hold the number as a handle.
      {newInstance(defineWithFields("test/Linked", {"first", "second"}, "Ltest/Pair;")),
       "java/lang/IllegalArgumentException"},
      // A String is immutable, its interned mark included.
      {string(u"text"), "java/lang/IllegalArgumentException"},
  };
  for (const Case& c : cases) {
    clearPendingException();
    std::vector<uint32_t> before;
    // Live objects have body words snapshotted, to show that the failing call changed none of
    // them. Null and the dead handle have no body to read.
    if (isLiveHandle(c.object)) before.assign(objectBody(c.object), objectBody(c.object) + 4);
    EXPECT_EQ(call(nativeSetBodyWord2, {c.object, 77}), 0u);
    expectPending(c.raised, "");
    if (isLiveHandle(c.object)) {
      EXPECT_EQ(std::vector<uint32_t>(objectBody(c.object), objectBody(c.object) + 4), before) << c.raised;
    }
  }
}

TEST_F(VmNativesTest, PeersAreCountedAndReleasedWhateverTheirKind) {
  static const uint8_t data[] = {1, 2, 3};
  auto* stream = new MemoryStream(data, 3);
  uint32_t id = peerTable().add(stream, PeerKind::kStream);
  ASSERT_NE(id, 0u);
  uint32_t holder = newInstance(singleClass_);
  objectBody(holder)[1] = id;
  stream->addRef();
  // The native reports the stream's own count, raised to 2 by the addRef above.
  EXPECT_EQ(call(nativeNativeRefCount, {id}), 2u);
  // Released through the holder's field 1, which is zeroed. The id then leaves the table, so its
  // count reads 0.
  EXPECT_EQ(call(nativeReleasePeer, {holder}), 0u);
  EXPECT_EQ(objectBody(holder)[1], 0u);
  EXPECT_EQ(call(nativeNativeRefCount, {id}), 0u);
  // Releasing drops one reference, and the test's own remains.
  EXPECT_EQ(stream->count(), 1);
  // Another kind, released by id.
  uint32_t other = peerTable().add(stream, PeerKind::kImage);
  ASSERT_NE(other, 0u);
  EXPECT_EQ(call(nativeNativeRefCount, {other}), 1u);
  stream->addRef();
  EXPECT_EQ(call(nativeReleaseNativeObject, {other}), 1u);
  EXPECT_EQ(call(nativeNativeRefCount, {other}), 0u);
  // Releasing id 0, or an id already released, answers 1 and drops nothing, so the count stays at
  // 1.
  EXPECT_EQ(call(nativeReleaseNativeObject, {0}), 1u);
  EXPECT_EQ(call(nativeReleaseNativeObject, {other}), 1u);
  EXPECT_EQ(stream->count(), 1);
  // The test's last reference.
  stream->dropRef();
}

TEST_F(VmNativesTest, AResourceOnlyAContainerHoldsOpensAsASeekableStreamOverItsBytes) {
  // Registered images stay for the life of the process, and so must their
  // bytes.
  static const std::string image = directoryImage({{"vm-natives/data.txt", "payload"}});
  // static, so the image is registered once per process even if the test runs again.
  static const bool registered = containers().registerImage(reinterpret_cast<const uint8_t*>(image.data()),
                                                            static_cast<int64_t>(image.size()), nullptr) != nullptr;
  ASSERT_TRUE(registered);
  uint32_t name = string(u"vm-natives/data.txt");
  for (uint32_t seekable : {0u, 1u}) {
    // Words are 0, the name and a seekable flag, and both flag values give a stream that can seek.
    uint32_t id = call(nativeOpenResourceStream, {0, name, seekable});
    auto* stream = peerTable().findAs<MemoryStream>(id, PeerKind::kStream);
    ASSERT_NE(stream, nullptr) << seekable;
    char bytes[16] = {};
    EXPECT_EQ(stream->read(bytes, sizeof bytes), 7);
    EXPECT_EQ(std::string(bytes, 7), "payload");
    // After seek(3), two bytes of "payload" read as "lo".
    EXPECT_TRUE(stream->seek(3));
    EXPECT_EQ(stream->read(bytes, 2), 2);
    EXPECT_EQ(std::string(bytes, 2), "lo");
  }
  // A missing name and a null name both answer id 0.
  EXPECT_EQ(call(nativeOpenResourceStream, {0, string(u"vm-natives/missing.txt"), 0}), 0u);
  EXPECT_EQ(call(nativeOpenResourceStream, {0, 0, 1}), 0u);
}

}  // namespace
}  // namespace ixo
