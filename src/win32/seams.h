// Switches that let tests force what Linux cannot produce on demand. All are
// off unless a test turns them on; production code never sets them.
#pragma once
#include <atomic>
#include <cstdint>
#include <vector>

namespace win32 {

struct TestSeams {
  // CreateThread fails with ERROR_NOT_ENOUGH_MEMORY while this is above 0
  // (each failure counts it down).
  std::atomic<int> failThreadStarts{0};
  // Wide functions that can fail answer ERROR_CALL_NOT_IMPLEMENTED, so the
  // narrow fall-backs run.
  std::atomic<bool> wideNotImplemented{false};
  // Added to GetTickCount's 32-bit value, to put the counter near its wrap.
  std::atomic<uint32_t> tickCountOffset{0};
  // tickMillis counts with the 32-bit GetTickCount, and its handling of the
  // wrap, instead of the 64-bit counter.
  std::atomic<bool> narrowTickCount{false};
  // When set to a thread's id, WaitForSingleObject on that thread appends
  // each time-out it is given to recordedWaits and lets finite ones run out
  // at once, so tests see how very long waits are sliced without waiting.
  // Only that thread touches recordedWaits.
  std::atomic<uint32_t> instantTimeoutThread{0};
  std::vector<uint32_t> recordedWaits;
  // Recorded by CreateThread and SetThreadPriority for inspection.
  std::atomic<uintptr_t> lastThreadStackSize{0};
  std::atomic<int> setThreadPriorityCalls{0};
  // Counted by the font engine for each glyph it renders onto a surface.
  std::atomic<uint64_t> glyphsRendered{0};
  // Text calls render every glyph afresh at every pen, keeping nothing from
  // one glyph to the next: the reference the shortcuts are checked against.
  std::atomic<bool> renderGlyphsAfresh{false};
};

TestSeams& testSeams();

}  // namespace win32
