/*
 * Tests error records and system texts. IoError pairs a code with a reference-counted String
 * message, and copies share that message. ErrorText holds one record at a time and releases any
 * record it replaces. appendIoErrorText writes a record's text, or a default, into a TextBuffer,
 * and systemErrorText turns a system code into trimmed text. Later tests convert between
 * SYSTEMTIME, FILETIME, milliseconds and the DateTime record under a fixed TZ; reference counts
 * are checked after every handover.
 */
#include "platform/error_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "win32/errors.h"
#include "win32/process_env.h"
#include "win32/seams.h"
#include "win32/unicode.h"

namespace ixo {
namespace {

// A missing String reads as "<null>", so a failed comparison still prints something readable.
std::u16string textOf(String* text) {
  return text == nullptr ? u"<null>" : std::u16string(text->wideChars(), text->charCount());
}

// Takes a String and answers its text, dropping the reference.
std::u16string consume(String* text) {
  std::u16string result = textOf(text);
  dropRefOf(text);
  return result;
}

TEST(IoError, MessagesComeFromTextOrAreTakenOver) {
  // A length of -1 reads the text up to its terminator, and a record made from text starts with
  // code 0.
  IoError fromText(u"disk on fire", -1);
  EXPECT_EQ(fromText.code, 0);
  EXPECT_EQ(textOf(fromText.message), u"disk on fire");

  // A count of 4 keeps only "disk".
  IoError counted(u"disk on fire", 4);
  EXPECT_EQ(textOf(counted.message), u"disk");

  // Null text gives no String at all, whatever the count.
  IoError empty(nullptr, 5);
  EXPECT_EQ(empty.message, nullptr);

  auto* message = new String(u"taken", -1);
  // Taking over a String adds no reference, so its count stays 1.
  IoError taker(message);
  EXPECT_EQ(taker.message, message);
  EXPECT_EQ(message->count(), 1);
}

TEST(IoError, ACopySharesTheMessageAndKeepsTheCode) {
  auto* original = new IoError(u"no route", -1);
  original->code = ERROR_BAD_NETPATH;
  // The copy shares the message, which raises its count to 2; dropping the original lowers it back
  // to 1 and leaves the twin's text intact.
  IoError* twin = original->copy();
  EXPECT_EQ(twin->code, static_cast<int32_t>(ERROR_BAD_NETPATH));
  EXPECT_EQ(twin->message, original->message);
  EXPECT_EQ(original->message->count(), 2);
  original->dropRef();
  EXPECT_EQ(twin->message->count(), 1);
  EXPECT_EQ(textOf(twin->message), u"no route");
  twin->dropRef();
}

TEST(ErrorText, SettingReplacesAndReleasesTheOldRecord) {
  ErrorText slot;
  slot.setText(u"first", -1);
  IoError* first = slot.record;
  // The extra reference keeps the first record alive, so the test can see that setText released
  // the slot's own reference.
  first->addRef();
  // A count of 6 cuts "second one" to "second".
  slot.setText(u"second one", 6);
  EXPECT_EQ(first->count(), 1);  // only the reference of this test is left
  first->dropRef();
  EXPECT_EQ(textOf(slot.record->message), u"second");
  EXPECT_EQ(slot.record->code, 0);

  // setString takes over the String from systemErrorText without adding a reference, so its count
  // is 1.
  slot.setString(systemErrorText(ERROR_ACCESS_DENIED, nullptr, 0));
  EXPECT_EQ(textOf(slot.record->message), u"Access is denied.");
  EXPECT_EQ(slot.record->message->count(), 1);

  // setAndReturn records the text and hands back its second argument, so a failing method can
  // record and return in one statement.
  EXPECT_EQ(slot.setAndReturn(u"gave up", -1), -1);
  EXPECT_EQ(slot.setAndReturn<void*>(u"no object", nullptr), nullptr);
  EXPECT_EQ(textOf(slot.record->message), u"no object");
}

TEST(ErrorText, TakeEmptiesTheSlotOrMakesARecordOfTheDefault) {
  ErrorText slot;
  // With nothing recorded, take builds a new record from the default, and the caller owns it.
  IoError* made = slot.take(u"Read error");
  EXPECT_EQ(slot.record, nullptr);
  EXPECT_EQ(textOf(made->message), u"Read error");
  made->dropRef();

  slot.setText(u"Broken pipe", -1);
  IoError* recorded = slot.record;
  // With a record present, take hands over that same record with count 1, ignores the default and
  // empties the slot.
  IoError* taken = slot.take(u"Read error");
  EXPECT_EQ(taken, recorded);
  EXPECT_EQ(slot.record, nullptr);
  EXPECT_EQ(taken->count(), 1);
  taken->dropRef();
}

TEST(ErrorText, AGivenRecordIsTakenOverAndTheOldOneReleased) {
  ErrorText from;
  from.setText(u"moved", -1);
  ErrorText slot;
  slot.setText(u"old", -1);
  IoError* old = slot.record;
  old->addRef();
  // setRecord takes over the record that take returned without adding a reference, and it releases
  // the old record.
  slot.setRecord(from.take(u"unused"));
  EXPECT_EQ(old->count(), 1);  // only the reference of this test is left
  old->dropRef();
  EXPECT_EQ(textOf(slot.record->message), u"moved");
  EXPECT_EQ(slot.record->count(), 1);
  slot.setRecord(nullptr);
  EXPECT_EQ(slot.record, nullptr);
}

TEST(AppendIoErrorText, TheMessageWinsOverTheDefault) {
  struct Case {
    const char16_t* message;  // null: a record without message; u"-": no record
    const char16_t* defaultText;
    int32_t defaultLength;
    std::u16string expected;
  };
  const Case cases[] = {
      {u"Pipe closed", u"fallback", -1, u"Pipe closed"},
      {nullptr, u"fallback", -1, u"fallback"},
      {u"-", u"the whole default", -1, u"the whole default"},
      {u"-", u"fallback", 4, u"fall"},
      {u"-", u"fallback", 0, u""},
      {u"-", nullptr, -1, u""},
  };
  for (const Case& c : cases) {
    IoError* record = nullptr;
    // A record is made unless the message is "-"; a null message makes a record with no message.
    if (c.message == nullptr || std::u16string(c.message) != u"-") record = new IoError(c.message, -1);
    // The extra reference lets the test see that appendIoErrorText released exactly one, leaving a
    // count of 1.
    if (record != nullptr) record->addRef();
    TextBuffer out;
    out.appendWide(u"Error: ", -1);
    // The returned view covers the whole buffer, prefix included, and is terminated.
    WideView view = appendIoErrorText(out, c.defaultText, c.defaultLength, record);
    EXPECT_EQ(std::u16string(view.text, view.length), u"Error: " + c.expected);
    EXPECT_TRUE(view.terminated);
    if (record != nullptr) {
      EXPECT_EQ(record->count(), 1) << "the record was not released";
      record->dropRef();
    }
  }
}

TEST(SystemErrorText, SystemTextsLoseTheirLineBreak) {
  // A known code ignores the default, and the system text loses its trailing line break.
  EXPECT_EQ(consume(systemErrorText(ERROR_FILE_NOT_FOUND, u"fallback", -1)),
            u"The system cannot find the file specified.");
  EXPECT_EQ(consume(systemErrorText(ERROR_BAD_EXE_FORMAT, nullptr, 0)), u"The file is not a valid application.");
}

TEST(SystemErrorText, UnknownCodesGiveTheDefaultTrimmed) {
  constexpr DWORD unknown = 0x2000FFFF;
  EXPECT_EQ(consume(systemErrorText(unknown, u"Could not read", -1)), u"Could not read");
  // The default is trimmed at its end too: the line break, tab, spaces and control character are
  // all cut.
  EXPECT_EQ(consume(systemErrorText(unknown, u"Exec failed\r\n\t  \x01", -1)), u"Exec failed");
  EXPECT_EQ(consume(systemErrorText(unknown, u"Exec failed", 4)), u"Exec");
  EXPECT_EQ(consume(systemErrorText(unknown, nullptr, -1)), u"");
  EXPECT_EQ(consume(systemErrorText(unknown, u"ignored", 0)), u"");
  EXPECT_EQ(consume(systemErrorText(unknown, u" \r\n", -1)), u"");
}

TEST(SystemErrorText, TheNarrowCallServesWhenTheWideOneIsNotImplemented) {
  // The seam makes FormatMessageW fail with ERROR_CALL_NOT_IMPLEMENTED, as the next lines confirm;
  // systemErrorText must then use the narrow call and still trim.
  win32::testSeams().wideNotImplemented = true;
  WCHAR* unused = nullptr;
  EXPECT_EQ(FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER, nullptr, ERROR_FILE_NOT_FOUND,
                           0x400, reinterpret_cast<LPWSTR>(&unused), 0, nullptr),
            0u);
  EXPECT_EQ(GetLastError(), ERROR_CALL_NOT_IMPLEMENTED);
  std::u16string known = consume(systemErrorText(ERROR_FILE_NOT_FOUND, u"fallback", -1));
  std::u16string unknown = consume(systemErrorText(0x2000FFFF, u"Could not read\r\n", -1));
  // The seam is reset before the checks, so it never outlives this test's own calls.
  win32::testSeams().wideNotImplemented = false;
  EXPECT_EQ(known, u"The system cannot find the file specified.");
  EXPECT_EQ(unknown, u"Could not read");
}

TEST(DateConversion, SundayIsSevenInTheRecordAndZeroInTheSystem) {
  // 2024-03-03 was a Sunday.
  SYSTEMTIME sunday{2024, 3, 0, 3, 13, 14, 15, 16};
  DateTime record{};
  convertDate(record, sunday, DateDirection::toRecord);
  EXPECT_EQ(record.year, 2024);
  EXPECT_EQ(record.month, 3);
  EXPECT_EQ(record.day, 3);
  EXPECT_EQ(record.hour, 13);
  EXPECT_EQ(record.minute, 14);
  EXPECT_EQ(record.second, 15);
  EXPECT_EQ(record.millisecond, 16);
  // The system's 0 for Sunday becomes 7 in the record.
  EXPECT_EQ(record.dayOfWeek, 7);

  SYSTEMTIME back{};
  convertDate(record, back, DateDirection::fromRecord);
  // The round trip restores every byte, including the 0 for Sunday.
  EXPECT_EQ(std::memcmp(&back, &sunday, sizeof back), 0);

  // A weekday keeps its number; fields keep their low 16 bits.
  record.dayOfWeek = 3;
  // 0x10000 + 1999 is 67535; keeping its low 16 bits gives 1999.
  record.year = 0x10000 + 1999;
  convertDate(record, back, DateDirection::fromRecord);
  EXPECT_EQ(back.wDayOfWeek, 3);
  EXPECT_EQ(back.wYear, 1999);
}

// Sets TZ for one test and restores it afterwards.
class FileTimes : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = win32::environmentValue("TZ");
    // A zero size counts as absent only when the error says not found, so an empty variable is
    // still restored.
    had_ = GetEnvironmentVariableW(u"TZ", nullptr, 0) != 0 || GetLastError() != ERROR_ENVVAR_NOT_FOUND;
    // Three hours east of UTC, without daylight saving.
    SetEnvironmentVariableW(u"TZ", u"XYZ-3");
  }
  void TearDown() override {
    std::u16string value = win32::toUtf16(saved_);
    // A null value removes TZ when it had not been set before.
    SetEnvironmentVariableW(u"TZ", had_ ? value.c_str() : nullptr);
  }

 private:
  std::string saved_;
  bool had_ = false;
};

TEST_F(FileTimes, FileTimesBecomeLocalDatesAndBack) {
  // 11644473600000 is the number of milliseconds from 1601 to 1970, the start of FILETIME counts
  // measured against the Unix start.
  EXPECT_EQ(initFileTimeEpoch(), 11644473600000LL);

  // 2024-02-29 22:30:00.123 UTC, a Thursday, is already Friday 1 March
  // three hours east.
  const int64_t millis = 1709245800123LL;
  DateTime record{};
  // 22:30 plus three hours is 01:30 the next day; 2024 is a leap year, so 29 February is followed
  // by 1 March, and Thursday becomes Friday, 5.
  millisToLocalDate(millis, record);
  EXPECT_EQ(record.year, 2024);
  EXPECT_EQ(record.month, 3);
  EXPECT_EQ(record.day, 1);
  EXPECT_EQ(record.hour, 1);
  EXPECT_EQ(record.minute, 30);
  EXPECT_EQ(record.second, 0);
  EXPECT_EQ(record.millisecond, 123);
  EXPECT_EQ(record.dayOfWeek, 5);

  FILETIME time{};
  ASSERT_TRUE(convertFileTime(record, time, DateDirection::fromRecord));
  // The ticks are joined from two 32-bit halves; FILETIME counts 100 ns steps, which makes 10000
  // per millisecond, added to the epoch offset.
  int64_t ticks = (int64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime;
  EXPECT_EQ(ticks, (millis + 11644473600000LL) * 10000);

  DateTime again{};
  ASSERT_TRUE(convertFileTime(again, time, DateDirection::toRecord));
  // Converting the FILETIME back gives the same local record, byte for byte.
  EXPECT_EQ(std::memcmp(&again, &record, sizeof again), 0);
}

TEST_F(FileTimes, DatesThatCannotBeConvertedWriteNothing) {
  const DateTime untouched{1, 2, 3, 4, 5, 6, 7, 1};
  // The values are more than a year before the FILETIME start, plus both int64 extremes; each
  // leaves the record as it was.
  for (int64_t millis : {int64_t{-11644473600001LL - 86400000LL * 366}, INT64_MAX, INT64_MIN}) {
    DateTime record = untouched;
    millisToLocalDate(millis, record);
    EXPECT_EQ(std::memcmp(&record, &untouched, sizeof record), 0) << millis;
  }
  DateTime bad = {2024, 13, 1, 0, 0, 0, 0, 1};
  FILETIME time{0x1234, 0x5678};
  // Month 13 cannot be converted, and the FILETIME keeps its earlier halves.
  EXPECT_FALSE(convertFileTime(bad, time, DateDirection::fromRecord));
  EXPECT_EQ(time.dwLowDateTime, 0x1234u);
  EXPECT_EQ(time.dwHighDateTime, 0x5678u);
}

}  // namespace
}  // namespace ixo
