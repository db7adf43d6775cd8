// Critical sections, events and waits of the stand-in. Every timed wait is
// measured on CLOCK_MONOTONIC, so changing the wall clock never shortens or
// stretches a time-out.
#pragma once
#include <pthread.h>

#include <condition_variable>
#include <mutex>

#include "win32/handle_table.h"
#include "win32/types.h"

// A recursive lock, entered any number of times by its owner.
struct CRITICAL_SECTION {
  pthread_mutex_t mutex;
};

void InitializeCriticalSection(CRITICAL_SECTION* section);
BOOL InitializeCriticalSectionAndSpinCount(CRITICAL_SECTION* section, DWORD spinCount);
void EnterCriticalSection(CRITICAL_SECTION* section);
BOOL TryEnterCriticalSection(CRITICAL_SECTION* section);
void LeaveCriticalSection(CRITICAL_SECTION* section);
void DeleteCriticalSection(CRITICAL_SECTION* section);

HANDLE CreateEventW(SECURITY_ATTRIBUTES* attributes, BOOL manualReset, BOOL initialState, LPCWSTR name);
HANDLE CreateEventA(SECURITY_ATTRIBUTES* attributes, BOOL manualReset, BOOL initialState, LPCSTR name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);

DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds);
// Waits for one of (or, with waitAll, every one of) up to 64 objects.
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* objects, BOOL waitAll, DWORD milliseconds);
constexpr DWORD MAXIMUM_WAIT_OBJECTS = 64;

namespace win32 {

// A kernel object with a signalled state: events, threads, processes.
// Auto-reset objects consume the signal of the wait they satisfy.
class Waitable : public KernelObject {
 public:
  Waitable(bool manualReset, bool signalled) : manualReset_(manualReset), signalled_(signalled) {}
  void set();
  void reset();
  // True when signalled within the time (INFINITE: no limit).
  bool wait(DWORD milliseconds);
  bool isSignalled();

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  bool manualReset_;
  bool signalled_;
};

}  // namespace win32
