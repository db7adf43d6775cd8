/*
 * Turns failures into counted IoError records, builds the text for system error codes, and
 * converts between millisecond times, FILETIMEs and local DateTime records. appendSystemText asks
 * the system for the text of a code, and systemErrorText trims that text into a new String that
 * ErrorText::setString can store. An ErrorText slot owns one IoError reference: setRecord swaps it
 * in, and take hands it to the caller. millisToLocalDate shifts a 1970-based time by the
 * 1601-based epoch from initFileTimeEpoch, and convertFileTime and convertDate then produce the
 * local DateTime.
 */
#include "platform/error_text.h"

#include "win32/clock.h"
#include "win32/errors.h"
#include "win32/local_time.h"

namespace ixo {

namespace {

// The user's default language for system texts.
constexpr DWORD userDefaultLanguage = 0x400;
// With ALLOCATE_BUFFER the system allocates the text and stores its address through the buffer
// argument, so the calls below pass the address of a pointer and free the result with LocalFree.
constexpr DWORD systemTextFlags =
    FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER;

// Appends the system's text for the code; false when the system has none.
// The narrow call runs only when the wide one is not implemented.
bool appendSystemText(TextBuffer& out, DWORD code) {
  WCHAR* wide = nullptr;
  DWORD length = FormatMessageW(systemTextFlags, nullptr, code, userDefaultLanguage,
                                reinterpret_cast<LPWSTR>(&wide), 0, nullptr);
  if (length != 0) {
    out.appendWide(wide, static_cast<int32_t>(length));
    LocalFree(wide);
    return true;
  }
  // Any other failure means the system has no text for the code.
  if (GetLastError() != ERROR_CALL_NOT_IMPLEMENTED) return false;
  char* narrow = nullptr;
  length = FormatMessageA(systemTextFlags, nullptr, code, userDefaultLanguage, reinterpret_cast<LPSTR>(&narrow), 0,
                          nullptr);
  if (length == 0) return false;
  out.appendUtf8(narrow, static_cast<int32_t>(length));
  LocalFree(narrow);
  return true;
}

}  // namespace

// ---- IoError and ErrorText ----

IoError::IoError(const WCHAR* text, int32_t length) {
  if (text != nullptr) message = new String(text, length);
}

IoError::IoError(String* message) : message(message) {}

IoError::~IoError() { dropRefOf(message); }

IoError* IoError::copy() const {
  // The new record takes over a reference, so one is added here and both records then hold the
  // same String.
  addRefOf(message);
  auto* twin = new IoError(message);
  twin->code = code;
  return twin;
}

void ErrorText::setRecord(IoError* next) {
  IoError* old = record;
  record = next;
  // The old record is released only after the slot holds the new one.
  dropRefOf(old);
}

void ErrorText::setText(const WCHAR* text, int32_t length) { setRecord(new IoError(text, length)); }

void ErrorText::setString(String* message) { setRecord(new IoError(message)); }

IoError* ErrorText::take(const WCHAR* defaultText) {
  IoError* taken = record;
  record = nullptr;
  // An empty slot still yields a record, so callers always get something to report.
  return taken != nullptr ? taken : new IoError(defaultText, -1);
}

WideView appendIoErrorText(TextBuffer& out, const WCHAR* defaultText, int32_t defaultLength, IoError* record) {
  if (record != nullptr && record->message != nullptr) {
    out.appendString(record->message);
  } else {
    out.appendWide(defaultText, defaultLength);
  }
  dropRefOf(record);
  return out.view();
}

String* systemErrorText(DWORD code, const WCHAR* defaultText, int32_t defaultLength) {
  TextBuffer text(256);
  // The default is appended only when the system has no text for the code.
  if (!appendSystemText(text, code)) text.appendWide(defaultText, defaultLength);
  // System texts end in CR LF; callers put them into sentences of their own.
  int32_t length = text.length - 1;
  while (length > 0 && text.text()[length - 1] <= 32) --length;
  return new String(text.text(), length);
}

// ---- Dates and file times ----

EventLock& fileTimeEpochLock() {
  static EventLock* lock = new EventLock;
  return *lock;
}

int64_t initFileTimeEpoch() {
  // Zero means not yet computed; the lock keeps threads from racing to fill it.
  static int64_t epoch = 0;
  EventLockGuard guard(fileTimeEpochLock());
  if (epoch == 0) {
    // The fields are year, month, day of week, day, then the time parts, giving 1970-01-01 at
    // midnight.
    SYSTEMTIME start{1970, 1, 4, 1, 0, 0, 0, 0};
    FILETIME time;
    SystemTimeToFileTime(&start, &time);
    // FILETIME counts 100 ns units, so dividing by 10000 gives milliseconds.
    epoch = ((int64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime) / 10000;
  }
  return epoch;
}

void convertDate(DateTime& record, SYSTEMTIME& time, DateDirection direction) {
  if (direction == DateDirection::toRecord) {
    record = {time.wYear,   time.wMonth,  time.wDay,          time.wHour,
              time.wMinute, time.wSecond, time.wMilliseconds, time.wDayOfWeek == 0 ? 7 : time.wDayOfWeek};
    return;
  }
  time.wYear = static_cast<WORD>(record.year);
  time.wMonth = static_cast<WORD>(record.month);
  time.wDay = static_cast<WORD>(record.day);
  time.wHour = static_cast<WORD>(record.hour);
  time.wMinute = static_cast<WORD>(record.minute);
  time.wSecond = static_cast<WORD>(record.second);
  time.wMilliseconds = static_cast<WORD>(record.millisecond);
  time.wDayOfWeek = static_cast<WORD>(record.dayOfWeek == 7 ? 0 : record.dayOfWeek);
}

bool convertFileTime(DateTime& record, FILETIME& time, DateDirection direction) {
  FILETIME local;
  SYSTEMTIME parts;
  if (direction == DateDirection::toRecord) {
    if (!FileTimeToLocalFileTime(&time, &local) || !FileTimeToSystemTime(&local, &parts)) return false;
    convertDate(record, parts, direction);
    return true;
  }
  // convertDate writes every field of parts, so parts needs no initializer here.
  convertDate(record, parts, direction);
  return SystemTimeToFileTime(&parts, &local) && LocalFileTimeToFileTime(&local, &time);
}

void millisToLocalDate(int64_t millis, DateTime& record) {
  // Times before 1601, and those whose FILETIME would not fit its signed
  // 64 bits, have no date: nothing is written for them.
  int64_t epoch = initFileTimeEpoch();
  // The first test rejects times before 1601. The second keeps (millis + epoch) * 10000 within
  // INT64_MAX; millis 0, for example, gives epoch * 10000 ticks, the FILETIME of 1970.
  if (millis < -epoch || millis > INT64_MAX / 10000 - epoch) return;
  uint64_t ticks = static_cast<uint64_t>(millis + epoch) * 10000u;
  FILETIME time{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
  convertFileTime(record, time, DateDirection::toRecord);
}

}  // namespace ixo
