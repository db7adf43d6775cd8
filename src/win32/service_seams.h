// Test switches of the stand-in's memory, dialog and printer services. All are off
// unless a test turns them on; production code never sets them.
#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "win32/types.h"

namespace win32 {

struct RecordedMessageBox {
  std::u16string caption;
  std::u16string text;
  UINT type;
};

struct ServiceSeams {
  // Reservations (MEM_RESERVE) of more bytes than this fail with
  // ERROR_NOT_ENOUGH_MEMORY while it is above 0, as in a fragmented address
  // space, so callers' back-off can be tested.
  std::atomic<uint64_t> reservationLimit{0};

  // While recording, MessageBoxW prints nothing: it records each box and
  // answers the next scripted answer (IDOK when the script is used up).
  std::mutex messageBoxLock;
  bool recordMessageBoxes = false;
  std::vector<int> scriptedAnswers;
  std::vector<RecordedMessageBox> messageBoxes;
  // The types of the beeps made while recording message boxes.
  std::vector<UINT> beeps;

  // DocumentPropertiesW answers -1, as a printer driver that cannot
  // describe its device does.
  std::atomic<bool> printerDriverFails{false};
};

ServiceSeams& serviceSeams();

}  // namespace win32
