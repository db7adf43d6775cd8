#include "gui/windows/handle_values.h"

#include <algorithm>
#include <vector>

#include "platform/lock.h"

namespace ixo {

namespace {

struct RecordedHandle {
  HandleValueKind kind;
  uint32_t value;
};

// Handles handed out, process-wide; they are system handles that live as
// long as the process, so the table only grows (by one entry a distinct
// handle).
struct HandleValues {
  EventLock lock;
  std::vector<RecordedHandle> recorded;
};

HandleValues& handleValues() {
  static HandleValues* values = new HandleValues;
  return *values;
}

}  // namespace

uint32_t handleValue(HandleValueKind kind, HANDLE handle) {
  auto bits = reinterpret_cast<uintptr_t>(handle);
  if (bits == 0 || bits > UINT32_MAX) return 0;
  auto value = static_cast<uint32_t>(bits);
  HandleValues& values = handleValues();
  EventLockGuard held(values.lock);
  bool known = std::any_of(values.recorded.begin(), values.recorded.end(),
                           [&](const RecordedHandle& entry) { return entry.kind == kind && entry.value == value; });
  if (!known) values.recorded.push_back(RecordedHandle{kind, value});
  return value;
}

HANDLE handleOfValue(HandleValueKind kind, uint32_t value) {
  if (value == 0) return nullptr;
  HandleValues& values = handleValues();
  EventLockGuard held(values.lock);
  bool known = std::any_of(values.recorded.begin(), values.recorded.end(),
                           [&](const RecordedHandle& entry) { return entry.kind == kind && entry.value == value; });
  return known ? reinterpret_cast<HANDLE>(static_cast<uintptr_t>(value)) : nullptr;
}

}  // namespace ixo
