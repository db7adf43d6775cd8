// Error records and the date-time record.
//
// Platform services never raise language exceptions: they return false,
// null, 0 or -1 and leave an IoError in the ErrorText slot of the object
// that failed; the natives turn the record into an exception whose message
// is the recorded text. Texts that come from the system are made by
// systemErrorText, with one fixed rule set.
//
// File times: FILETIMEs count 100 ns units since 1601 (UTC); the platform
// counts milliseconds since 1970 (UTC) and shows dates in local time as a
// DateTime record.
#pragma once
#include <cstdint>

#include "platform/buffer.h"
#include "platform/lock.h"
#include "platform/ref_object.h"
#include "platform/string.h"
#include "win32/types.h"

namespace ixo {

// One failure: the system error code (0 when the failure was not the
// system's) and the message, either of which may be missing.
class IoError : public RefObject {
 public:
  // Code 0 and a new String of the UTF-16 text (a negative length means
  // NUL-terminated); no message for null text.
  IoError(const WCHAR* text, int32_t length);
  // Code 0; takes over the caller's reference to the message (may be null).
  explicit IoError(String* message);
  ~IoError() override;

  // A new record with the same code and the same message String.
  IoError* copy() const;

  int32_t code = 0;
  String* message = nullptr;
};

// The slot of a service object that holds its last failure (one counted
// IoError or null). The owner guards it; dropping the slot releases the
// record.
class ErrorText {
 public:
  ErrorText() = default;
  ~ErrorText() { dropRefOf(record); }
  ErrorText(const ErrorText&) = delete;
  ErrorText& operator=(const ErrorText&) = delete;

  // Replaces the record with a new one of the text (code 0); a negative
  // length means NUL-terminated.
  void setText(const WCHAR* text, int32_t length);
  // Replaces the record with a new one that takes over the String (usually
  // one made by systemErrorText).
  void setString(String* message);
  // setText of NUL-terminated text, then the caller's result unchanged, so
  // a failure path can record and return in one statement.
  template <typename Result>
  Result setAndReturn(const WCHAR* text, Result result) {
    setText(text, -1);
    return result;
  }
  // Replaces the record with the given one (may be null), taking over the
  // caller's reference, and releases the old one.
  void setRecord(IoError* next);
  // Removes the record and hands it (with its reference) to the caller;
  // when the slot was empty, a new record of the NUL-terminated default.
  IoError* take(const WCHAR* defaultText);

  IoError* record = nullptr;
};

// Appends the record's message to out, or, when it has none, the default
// text (a negative length means NUL-terminated; null or length 0 appends
// nothing). Releases the record (which may be null). Answers the view of
// the whole buffer.
WideView appendIoErrorText(TextBuffer& out, const WCHAR* defaultText, int32_t defaultLength, IoError* record);

// A new String (the caller's reference) with the system's text for an error
// code, else the default text (a negative length means NUL-terminated; null
// or length 0 gives nothing); trailing blanks, line breaks and other units
// up to U+0020 are cut. The narrow form of the system call is used only
// when the wide one is not implemented.
String* systemErrorText(DWORD code, const WCHAR* defaultText, int32_t defaultLength);

// A date and time as the platform shows it; the field order is fixed.
struct DateTime {
  int32_t year;
  int32_t month;        // 1-12
  int32_t day;
  int32_t hour;
  int32_t minute;
  int32_t second;
  int32_t millisecond;
  int32_t dayOfWeek;    // 1-7, Monday = 1, Sunday = 7
};

// The direction of a date conversion.
enum class DateDirection { toRecord, fromRecord };

// Guards the computation of the file-time epoch; built on first use, never
// destroyed.
EventLock& fileTimeEpochLock();
// The FILETIME of 1970-01-01 00:00:00.000 UTC in milliseconds since 1601,
// computed once under fileTimeEpochLock.
int64_t initFileTimeEpoch();

// Between the record and a SYSTEMTIME: to the record, the fields in record
// order with day of week 0 (Sunday) stored as 7; from the record, the low
// 16 bits of each field with day of week 7 stored as 0.
void convertDate(DateTime& record, SYSTEMTIME& time, DateDirection direction);
// To the record: the UTC FILETIME in local time. From the record: the local
// time of the record as a UTC FILETIME. False (and the target unchanged)
// when the system cannot convert it.
bool convertFileTime(DateTime& record, FILETIME& time, DateDirection direction);
// The local date of a time in ms since 1970 UTC; nothing is written when the
// time cannot be converted.
void millisToLocalDate(int64_t millis, DateTime& record);

}  // namespace ixo
