// Sound natives: opening an output or input device from the class
// library's format object (ixo/media/SoundFormat) and moving data and
// commands to an open device, over the platform's WavePlayer and
// WaveRecorder. All three run as blocking calls on workers.
//
// A player is a kSoundOutput peer, a recorder a kSoundInput peer. The
// transfer native's code has its top bit set for an input device; the
// device is looked up with the kind that bit names, so an id of the other
// kind (or none) is no device and the call raises. The array range of a
// data operation (2 and 15) is checked before anything moves.
#pragma once
#include <cstdint>

#include "vm/classes/native_binding.h"

namespace ixo {

// The transfer native's operations.
enum SoundOperation : int32_t {
  kSoundFinish = 1,
  kSoundData = 2,
  kSoundPause = 3,
  kSoundReset = 4,
  kSoundVolume = 5,
  kSoundFrames = 8,
  kSoundWaitForSpace = 9,
  kSoundResume = 10,
  kSoundPosition = 12,
  kSoundFrameSize = 13,
  kSoundLastData = 15,
  kSoundDone = 16,
};
constexpr uint32_t kSoundInputBit = 0x80000000u;
// The most a read without an array takes (its bytes are dropped).
constexpr int32_t kMaxSoundDiscard = 1 << 20;

NativeRows soundNatives();

}  // namespace ixo
