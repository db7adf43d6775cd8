// Wave audio devices of the stand-in: the waveOut and waveIn functions over
// WAV files.
//
// Linux gives the stand-in no sound device of its own, so a device is a file:
// - Output: with the setting IXO_WAVE_OUT (a file path) there is one output
//   device. Opening it with a PCM format creates the file as a RIFF/WAVE file
//   whose format chunk is the WAVEFORMATEX. The device's thread plays each
//   written block at the format's byte rate (nAvgBytesPerSec, measured against
//   the monotonic clock from the start of the first block, so that pacing does
//   not drift), appends it to the file's data, updates the header's sizes, and
//   then marks the block WHDR_DONE and sends WOM_DONE. The file is complete
//   after every block and is finished (pad byte) at close.
// - Input: with the setting IXO_WAVE_IN (an existing WAV file) there is one
//   input device. It opens only with the file's own format (else
//   WAVERR_BADFORMAT); a file that is missing or not a well-formed PCM WAV
//   file fails with MMSYSERR_ERROR. After waveInStart its thread fills the
//   added buffers from the file at the byte rate and sends WIM_DATA; past the
//   file's end it delivers silence (0x80 for 8-bit samples, else 0), as a
//   microphone in a quiet room would, so recording never stalls.
// - The clock of a device runs only while it is playing (recording) a block:
//   a device without blocks waits, so an application that hands over its
//   blocks late loses nothing and hears a gap instead.
// - Without a setting the device count is 0. Each device opens once at a
//   time (MMSYSERR_ALLOCATED). The settings are read when a device is first
//   counted or opened (reloadWaveSettings reads them again).
//
// Handles are entries of the handle table. Callbacks (CALLBACK_FUNCTION) run
// on the device's own thread, in order, never while the stand-in holds a lock:
// WOM_OPEN/WIM_OPEN first, WOM_DONE/WIM_DATA per block, WOM_CLOSE/WIM_CLOSE
// last. waveOutReset, waveInStop and waveInReset return after the callbacks
// of the blocks they returned have run, and the close functions after the
// close callback (except when called from a callback, which must not happen).
// waveOutReset also ends a pause and writes the part of the current block
// already played; waveInStop returns the current block with what it holds.
// Volume is recorded, not applied to the samples.
#pragma once
#include <atomic>
#include <cstdint>

#include "win32/types.h"

using DWORD_PTR = uintptr_t;
using MMRESULT = UINT;
using HWAVEOUT = struct HWAVEOUT__*;
using HWAVEIN = struct HWAVEIN__*;

// Results.
constexpr MMRESULT MMSYSERR_NOERROR = 0;
constexpr MMRESULT MMSYSERR_ERROR = 1;
constexpr MMRESULT MMSYSERR_BADDEVICEID = 2;
constexpr MMRESULT MMSYSERR_ALLOCATED = 4;
constexpr MMRESULT MMSYSERR_INVALHANDLE = 5;
constexpr MMRESULT MMSYSERR_NOMEM = 7;
constexpr MMRESULT MMSYSERR_INVALFLAG = 10;
constexpr MMRESULT MMSYSERR_INVALPARAM = 11;
constexpr MMRESULT WAVERR_BADFORMAT = 32;
constexpr MMRESULT WAVERR_STILLPLAYING = 33;
constexpr MMRESULT WAVERR_UNPREPARED = 34;

// Callback messages.
constexpr UINT WOM_OPEN = 0x3BB;
constexpr UINT WOM_CLOSE = 0x3BC;
constexpr UINT WOM_DONE = 0x3BD;
constexpr UINT WIM_OPEN = 0x3BE;
constexpr UINT WIM_CLOSE = 0x3BF;
constexpr UINT WIM_DATA = 0x3C0;

// Open flags.
constexpr DWORD CALLBACK_NULL = 0x00000;
constexpr DWORD CALLBACK_FUNCTION = 0x30000;
constexpr DWORD CALLBACK_TYPEMASK = 0x70000;

constexpr WORD WAVE_FORMAT_PCM = 1;

// WAVEHDR flags.
constexpr DWORD WHDR_DONE = 0x01;
constexpr DWORD WHDR_PREPARED = 0x02;
constexpr DWORD WHDR_INQUEUE = 0x10;

// MMTIME kinds.
constexpr UINT TIME_MS = 0x1;
constexpr UINT TIME_SAMPLES = 0x2;
constexpr UINT TIME_BYTES = 0x4;

struct WAVEFORMATEX {
  WORD wFormatTag;
  WORD nChannels;
  DWORD nSamplesPerSec;
  DWORD nAvgBytesPerSec;
  WORD nBlockAlign;
  WORD wBitsPerSample;
  WORD cbSize;
};

struct WAVEHDR {
  LPSTR lpData;
  DWORD dwBufferLength;
  DWORD dwBytesRecorded;
  DWORD_PTR dwUser;
  DWORD dwFlags;
  DWORD dwLoops;
  WAVEHDR* lpNext;
  DWORD_PTR reserved;
};

// A position; a kind the device does not keep is answered as TIME_BYTES.
struct MMTIME {
  UINT wType;
  union {
    DWORD ms;
    DWORD sample;
    DWORD cb;
  } u;
};

// The callback of CALLBACK_FUNCTION: the device's handle, the message, the
// instance data given at open, and for WOM_DONE and WIM_DATA the WAVEHDR.
using WAVECALLBACK = void (*)(HANDLE device, UINT message, DWORD_PTR instance, DWORD_PTR param1, DWORD_PTR param2);

UINT waveOutGetNumDevs();
MMRESULT waveOutOpen(HWAVEOUT* device, UINT deviceId, const WAVEFORMATEX* format, DWORD_PTR callback,
                     DWORD_PTR instance, DWORD flags);
MMRESULT waveOutPrepareHeader(HWAVEOUT device, WAVEHDR* header, UINT headerSize);
MMRESULT waveOutUnprepareHeader(HWAVEOUT device, WAVEHDR* header, UINT headerSize);
MMRESULT waveOutWrite(HWAVEOUT device, WAVEHDR* header, UINT headerSize);
MMRESULT waveOutPause(HWAVEOUT device);
MMRESULT waveOutRestart(HWAVEOUT device);
MMRESULT waveOutReset(HWAVEOUT device);
MMRESULT waveOutClose(HWAVEOUT device);
MMRESULT waveOutGetPosition(HWAVEOUT device, MMTIME* time, UINT timeSize);
MMRESULT waveOutSetVolume(HWAVEOUT device, DWORD volume);
MMRESULT waveOutGetVolume(HWAVEOUT device, DWORD* volume);

UINT waveInGetNumDevs();
MMRESULT waveInOpen(HWAVEIN* device, UINT deviceId, const WAVEFORMATEX* format, DWORD_PTR callback,
                    DWORD_PTR instance, DWORD flags);
MMRESULT waveInPrepareHeader(HWAVEIN device, WAVEHDR* header, UINT headerSize);
MMRESULT waveInUnprepareHeader(HWAVEIN device, WAVEHDR* header, UINT headerSize);
MMRESULT waveInAddBuffer(HWAVEIN device, WAVEHDR* header, UINT headerSize);
MMRESULT waveInStart(HWAVEIN device);
MMRESULT waveInStop(HWAVEIN device);
MMRESULT waveInReset(HWAVEIN device);
MMRESULT waveInClose(HWAVEIN device);
MMRESULT waveInGetPosition(HWAVEIN device, MMTIME* time, UINT timeSize);

namespace win32 {

// Reads IXO_WAVE_OUT and IXO_WAVE_IN again (tests that change them).
void reloadWaveSettings();

// Test switches; production code never sets them.
struct WaveSeams {
  // waveOutWrite and waveInAddBuffer fail with MMSYSERR_NOMEM while this is
  // above 0 (each failure counts it down).
  std::atomic<int> failSubmissions{0};
  // Every call of waveOutWrite and waveInAddBuffer, failed or not.
  std::atomic<int> submissionCalls{0};
};

WaveSeams& waveSeams();

}  // namespace win32
