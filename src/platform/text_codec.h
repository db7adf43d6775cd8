// Stream codecs between bytes and UTF-16 units: UTF-8 (modified), UTF-16 and
// 8-bit. A stream's text may arrive in pieces, so each routine keeps what it
// could not finish (a cut UTF-8 sequence, an odd UTF-16 byte, the byte order)
// in two state words and goes on with it on the next call.
//
// Common form: (state, source, count, final, output or null, flags) -> the
// number of units or bytes produced, or -1 for an error (bad data, a cut
// sequence at the final call, a count beyond 32 bits, bad arguments). With a
// null output the routine only counts, and the state words change only when
// an output is given or kCodecCommitState is set, so a counting pass can run
// ahead of the real one over the same input.
#pragma once
#include <cstdint>

#include "win32/types.h"

namespace ixo {

// Both words -1 at the start of a stream: nothing pending, byte order not
// known. The decoders keep pending input in `first` (UTF-8 also in
// `second`); UTF-16 keeps the byte order (0 little-endian, 1 big-endian) in
// `second`, which the UTF-16 encoder also sets once it has written its mark.
struct TextCodecState {
  int32_t first = -1;
  int32_t second = -1;
};

constexpr uint32_t kCodecDropCrDecoding = 0x1;
constexpr uint32_t kCodecDropCrEncoding = 0x2;
constexpr uint32_t kCodecZeroAsOneByte = 0x4;          // UTF-8 encoder: U+0000 as one zero byte
constexpr uint32_t kCodecOtherByteOrder = 0x100;       // decoder big-endian, encoder little-endian
constexpr uint32_t kCodecMarkRequired = 0x200;         // UTF-16 decoder
constexpr uint32_t kCodecWriteMark = 0x400;            // UTF-16 encoder
constexpr uint32_t kCodecNoMarkLookup = 0x800;         // UTF-16 decoder
constexpr uint32_t kCodecCommitState = 0x80000000u;    // update the state even when only counting

// The encoding natives number them 1 (UTF-8), 2 (8-bit) and 3 (UTF-16).
int32_t decodeUtf8(TextCodecState& state, const uint8_t* source, int32_t count, bool final,
                   WCHAR* output, uint32_t flags);
int32_t decodeUtf16(TextCodecState& state, const uint8_t* source, int32_t count, bool final,
                    WCHAR* output, uint32_t flags);
int32_t decodeLatin1(TextCodecState& state, const uint8_t* source, int32_t count, bool final,
                     WCHAR* output, uint32_t flags);
int32_t encodeUtf8(TextCodecState& state, const WCHAR* source, int32_t count, bool final,
                   uint8_t* output, uint32_t flags);
int32_t encodeUtf16(TextCodecState& state, const WCHAR* source, int32_t count, bool final,
                    uint8_t* output, uint32_t flags);
int32_t encodeLatin1(TextCodecState& state, const WCHAR* source, int32_t count, bool final,
                     uint8_t* output, uint32_t flags);

}  // namespace ixo
