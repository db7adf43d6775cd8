/*
 * Tests the UTF-8, UTF-16 and Latin-1 decoders and encoders. Each routine is driven through a
 * counting pass with a null output, then a real pass into exactly that many units or bytes.
 * Between calls, TextCodecState carries pending bytes in `first` and `second`. For UTF-16, `first`
 * holds a pending odd byte and `second` the detected byte order (0 little-endian, 1 big-endian, -1
 * not yet known). Flags choose CR dropping, byte order mark handling and how U+0000 is encoded.
 */
#include "platform/text_codec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ixo {
namespace {

using Bytes = std::vector<uint8_t>;
using Decoder = int32_t (*)(TextCodecState&, const uint8_t*, int32_t, bool, WCHAR*, uint32_t);
using Encoder = int32_t (*)(TextCodecState&, const WCHAR*, int32_t, bool, uint8_t*, uint32_t);

// Runs a routine the way the encoding natives do: a counting pass, then the
// real pass into exactly that much room. The counting pass must leave the
// state alone and agree with the real one. `result` is the count, or -1
// when the routine failed (the output is then empty).
struct CodecRun {
  int32_t result;
  std::u16string text;
  Bytes bytes;
};

CodecRun decode(Decoder routine, TextCodecState& state, const Bytes& in, bool final, uint32_t flags = 0) {
  // Snapshot of both state words, so the counting pass can be shown to leave the state untouched.
  TextCodecState before = state;
  int32_t count = routine(state, in.data(), static_cast<int32_t>(in.size()), final, nullptr, flags);
  EXPECT_EQ(state.first, before.first);
  EXPECT_EQ(state.second, before.second);
  if (count < 0) return {count, {}, {}};
  // Prefilled with '#', so any unit the real pass fails to write shows up in the comparison.
  std::u16string out(static_cast<size_t>(count), u'#');
  EXPECT_EQ(routine(state, in.data(), static_cast<int32_t>(in.size()), final, out.data(), flags), count);
  return {count, out, {}};
}

CodecRun encode(Encoder routine, TextCodecState& state, const std::u16string& in, uint32_t flags = 0) {
  TextCodecState before = state;
  // Encoders are always called with final set, so no partial input is carried between encode calls
  // here; only the mark flag in the state survives.
  int32_t count = routine(state, in.data(), static_cast<int32_t>(in.size()), true, nullptr, flags);
  EXPECT_EQ(state.first, before.first);
  EXPECT_EQ(state.second, before.second);
  if (count < 0) return {count, {}, {}};
  // Prefilled with 0xEE, so unwritten bytes are visible.
  Bytes out(static_cast<size_t>(count), 0xEE);
  EXPECT_EQ(routine(state, in.data(), static_cast<int32_t>(in.size()), true, out.data(), flags), count);
  return {count, {}, out};
}

// ---- UTF-8 ----

TEST(TextCodecUtf8, CutSequenceIsKeptAcrossCalls) {
  TextCodecState state;
  // The 'a' decodes at once; the cut three-byte sequence E4 B8 is stored as first=0xE4,
  // second=0xB8 by the real pass.
  CodecRun first = decode(decodeUtf8, state, {'a', 0xE4, 0xB8}, false);
  EXPECT_EQ(first.text, u"a");
  EXPECT_EQ(state.first, 0xE4);
  EXPECT_EQ(state.second, 0xB8);
  // 0xAD completes E4 B8 AD = U+4E2D; 0xC3 becomes the new pending lead, with no second byte (-1).
  EXPECT_EQ(decode(decodeUtf8, state, {0xAD, 0xC3}, false).text, u"\u4E2D");
  EXPECT_EQ(state.first, 0xC3);
  EXPECT_EQ(state.second, -1);
  // Empty input with a pending lead yields 0 units and keeps the lead.
  EXPECT_EQ(decode(decodeUtf8, state, {}, false).result, 0);
  // The final call completes C3 A9 = U+00E9 and clears both words.
  EXPECT_EQ(decode(decodeUtf8, state, {0xA9, 'z'}, true).text, u"\u00E9z");
  EXPECT_EQ(state.first, -1);
  EXPECT_EQ(state.second, -1);

  // One byte at a time.
  TextCodecState single;
  std::u16string all;
  // C0 80 decodes to U+0000, so the two-byte form of zero is accepted even when fed byte by byte.
  for (uint8_t byte : Bytes{0xE4, 0xB8, 0xAD, 0xC0, 0x80}) all += decode(decodeUtf8, single, {byte}, false).text;
  EXPECT_EQ(all, std::u16string(u"\u4E2D\0", 2));
}

TEST(TextCodecUtf8, Errors) {
  struct Case {
    Bytes in;
    bool final;
  } cases[] = {{{0xE4, 0xB8}, true}, {{'a', 0x80}, false}, {{0xF0, 0x90, 0x80, 0x80}, false}, {{0xFF}, false}};
  for (const Case& c : cases) {
    TextCodecState state;
    EXPECT_EQ(decode(decodeUtf8, state, c.in, c.final).result, -1);
  }
  TextCodecState pending;
  decode(decodeUtf8, pending, {0xE4}, false);
  // A lead left pending by an earlier call still fails when the final call does not complete it.
  EXPECT_EQ(decode(decodeUtf8, pending, {0xB8}, true).result, -1);
}

TEST(TextCodecUtf8, StateChangesOnlyWithOutputOrCommitFlag) {
  TextCodecState state;
  Bytes in{0xE4, 0xB8};
  EXPECT_EQ(decodeUtf8(state, in.data(), 2, false, nullptr, 0), 0);
  EXPECT_EQ(state.first, -1);
  // A null output normally leaves the state alone; kCodecCommitState stores the pending bytes even
  // though nothing is written.
  EXPECT_EQ(decodeUtf8(state, in.data(), 2, false, nullptr, kCodecCommitState), 0);
  EXPECT_EQ(state.first, 0xE4);
  EXPECT_EQ(state.second, 0xB8);
}

TEST(TextCodecUtf8, ForeignStateWordsCountAsNothingPending) {
  // The words live in a language object, so anything may come back.
  TextCodecState state{0x41, 12345};
  // 0x41 is no lead byte, so nothing is taken as pending and the input decodes as is.
  EXPECT_EQ(decode(decodeUtf8, state, {'o', 'k'}, true).text, u"ok");
  TextCodecState twoByteLead{0xC3, 0xB8};  // a second byte only belongs to a three-byte lead
  // The C3 lead is kept and the stray B8 word ignored, so A9 completes C3 A9 = U+00E9.
  EXPECT_EQ(decode(decodeUtf8, twoByteLead, {0xA9}, true).text, u"\u00E9");
}

TEST(TextCodecUtf8, Flags) {
  TextCodecState state;
  // With kCodecDropCrDecoding the CR is removed, leaving "a\n".
  EXPECT_EQ(decode(decodeUtf8, state, {'a', '\r', '\n'}, true, kCodecDropCrDecoding).text, u"a\n");
  std::u16string in(u"a\r\0\u00E9", 4);
  // By default U+0000 is written as C0 80 and CR is kept.
  EXPECT_EQ(encode(encodeUtf8, state, in).bytes, (Bytes{'a', '\r', 0xC0, 0x80, 0xC3, 0xA9}));
  EXPECT_EQ(encode(encodeUtf8, state, in, kCodecZeroAsOneByte | kCodecDropCrEncoding).bytes,
            (Bytes{'a', 0, 0xC3, 0xA9}));
  // U+1F600 is two surrogate units, each encoded on its own as a three-byte sequence.
  EXPECT_EQ(encode(encodeUtf8, state, u"\U0001F600").bytes, (Bytes{0xED, 0xA0, 0xBD, 0xED, 0xB8, 0x80}));
}

// ---- UTF-16 ----

TEST(TextCodecUtf16, ByteOrderMarks) {
  struct Case {
    Bytes in;
    uint32_t flags;
    std::u16string out;
    // Expected `state.second` after decoding: 0 little-endian, 1 big-endian.
    int32_t order;
  } cases[] = {
      {{0xFF, 0xFE, 0x41, 0x00}, 0, u"A", 0},
      {{0xFE, 0xFF, 0x00, 0x41}, 0, u"A", 1},
      {{0xFF, 0xFE, 0x41, 0x00}, kCodecOtherByteOrder, u"A", 0},  // the mark wins
      {{0x41, 0x00}, 0, u"A", 0},
      {{0x00, 0x41}, kCodecOtherByteOrder, u"A", 1},
      {{0xFF, 0xFE, 0x41, 0x00}, kCodecNoMarkLookup, u"\uFEFF" u"A", 0},
      {{0xFE, 0xFF, 0x00, 0x41}, kCodecMarkRequired, u"A", 1},
  };
  for (const Case& c : cases) {
    TextCodecState state;
    EXPECT_EQ(decode(decodeUtf16, state, c.in, true, c.flags).text, c.out);
    EXPECT_EQ(state.second, c.order);
  }
  TextCodecState state;
  // kCodecMarkRequired with no mark fails.
  EXPECT_EQ(decode(decodeUtf16, state, {0x41, 0x00}, true, kCodecMarkRequired).result, -1);
}

TEST(TextCodecUtf16, OddBytesAndMarksSplitAcrossCalls) {
  TextCodecState state;
  // A lone byte is held in `first` until its partner arrives.
  EXPECT_EQ(decode(decodeUtf16, state, {0x41}, false).result, 0);
  EXPECT_EQ(state.first, 0x41);
  EXPECT_EQ(decode(decodeUtf16, state, {0x00}, false).text, u"A");
  EXPECT_EQ(state.first, -1);

  TextCodecState split;
  EXPECT_EQ(decode(decodeUtf16, split, {0xFE}, false).result, 0);
  // FF completes the split FE FF mark (big-endian, second=1), and 0x4E is held as an odd byte.
  EXPECT_EQ(decode(decodeUtf16, split, {0xFF, 0x4E}, false).result, 0);
  EXPECT_EQ(split.second, 1);
  // 0x2D completes 4E 2D; 00 0D is a CR that is dropped; 00 0A is the LF.
  EXPECT_EQ(decode(decodeUtf16, split, {0x2D, 0x00, 0x0D, 0x00, 0x0A}, true, kCodecDropCrDecoding).text,
            u"\u4E2D\n");

  TextCodecState odd;
  // An odd byte count on the final call fails.
  EXPECT_EQ(decode(decodeUtf16, odd, {0x41, 0x00, 0x42}, true).result, -1);
  EXPECT_EQ(decode(decodeUtf16, odd, {0x41}, true).result, -1);
}

TEST(TextCodecUtf16, EncoderWritesTheMarkOnlyOnTheFirstCall) {
  TextCodecState state;
  // The default mark is big-endian FE FF; the second call writes none, because the state records
  // that the mark was written.
  EXPECT_EQ(encode(encodeUtf16, state, u"A", kCodecWriteMark).bytes, (Bytes{0xFE, 0xFF, 0x00, 0x41}));
  EXPECT_EQ(encode(encodeUtf16, state, u"B", kCodecWriteMark).bytes, (Bytes{0x00, 0x42}));

  TextCodecState little;
  // kCodecOtherByteOrder writes little-endian with an FF FE mark, and the CR is dropped.
  EXPECT_EQ(encode(encodeUtf16, little, u"A\r", kCodecWriteMark | kCodecOtherByteOrder | kCodecDropCrEncoding).bytes,
            (Bytes{0xFF, 0xFE, 0x41, 0x00}));
  TextCodecState none;
  // Without kCodecWriteMark, output is big-endian and the order word stays -1.
  EXPECT_EQ(encode(encodeUtf16, none, u"\u4E2D").bytes, (Bytes{0x4E, 0x2D}));
  EXPECT_EQ(none.second, -1);
}

// ---- 8-bit ----

TEST(TextCodecLatin1, BytesAreUnitsAndUnitsLoseTheirHighByte) {
  TextCodecState state;
  // Each byte becomes the unit of the same value.
  EXPECT_EQ(decode(decodeLatin1, state, {0xE9, 0x0D, 0x41}, true).text, u"\u00E9\rA");
  EXPECT_EQ(decode(decodeLatin1, state, {0xE9, 0x0D, 0x41}, true, kCodecDropCrDecoding).text, u"\u00E9A");
  // U+4E2D keeps only its low byte 0x2D.
  EXPECT_EQ(encode(encodeLatin1, state, u"\u00E9\r\u4E2D").bytes, (Bytes{0xE9, 0x0D, 0x2D}));
  EXPECT_EQ(encode(encodeLatin1, state, u"\u00E9\r", kCodecDropCrEncoding).bytes, (Bytes{0xE9}));
  EXPECT_EQ(state.first, -1);

  // A long run, past any block size.
  Bytes run(1000);
  // i*7 wraps modulo 256, so the run holds a spread of byte values.
  for (size_t i = 0; i < run.size(); ++i) run[i] = static_cast<uint8_t>(i * 7);
  std::u16string text = decode(decodeLatin1, state, run, true).text;
  ASSERT_EQ(text.size(), run.size());
  for (size_t i = 0; i < run.size(); ++i) ASSERT_EQ(text[i], run[i]) << i;
}

// ---- all routines ----

TEST(TextCodecRoutines, RoundTripThroughEachEncoding) {
  // 14 units: "plain " (6), é, U+4E2D, the two surrogates of U+1F600, an embedded zero and "end"
  // (3).
  std::u16string text(u"plain \u00E9\u4E2D\U0001F600\0end", 14);
  struct Pair {
    Encoder encoder;
    Decoder decoder;
    uint32_t encodeFlags;
    uint32_t decodeFlags;
  } pairs[] = {
      {encodeUtf8, decodeUtf8, 0, 0},
      {encodeUtf16, decodeUtf16, kCodecWriteMark, 0},
      {encodeUtf16, decodeUtf16, kCodecWriteMark | kCodecOtherByteOrder, 0},
      {encodeUtf16, decodeUtf16, 0, kCodecOtherByteOrder},
  };
  // The last pair decodes unmarked big-endian output, which needs kCodecOtherByteOrder on the
  // decoder.
  for (const Pair& pair : pairs) {
    TextCodecState encodeState;
    TextCodecState decodeState;
    Bytes bytes = encode(pair.encoder, encodeState, text, pair.encodeFlags).bytes;
    // Feed the bytes in pieces of 3 so sequences are cut everywhere.
    std::u16string back;
    for (size_t at = 0; at < bytes.size(); at += 3) {
      Bytes piece(bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(std::min(at + 3, bytes.size())));
      // Only the piece that reaches the end is passed as final.
      CodecRun run = decode(pair.decoder, decodeState, piece, at + 3 >= bytes.size(), pair.decodeFlags);
      ASSERT_GE(run.result, 0);
      back += run.text;
    }
    EXPECT_EQ(back, text);
  }
}

TEST(TextCodecRoutines, BadArgumentsAreErrors) {
  Decoder decoders[] = {decodeUtf8, decodeUtf16, decodeLatin1};
  Encoder encoders[] = {encodeUtf8, encodeUtf16, encodeLatin1};
  uint8_t byte = 'a';
  WCHAR unit = u'a';
  for (Decoder routine : decoders) {
    TextCodecState state;
    // A negative length, or a null input with a nonzero length, fails; a null input with zero
    // length yields 0.
    EXPECT_EQ(routine(state, &byte, -1, true, nullptr, 0), -1);
    EXPECT_EQ(routine(state, nullptr, 1, true, nullptr, 0), -1);
    EXPECT_EQ(routine(state, nullptr, 0, false, nullptr, 0), 0);
  }
  for (Encoder routine : encoders) {
    TextCodecState state;
    EXPECT_EQ(routine(state, &unit, -1, true, nullptr, 0), -1);
    EXPECT_EQ(routine(state, nullptr, 1, true, nullptr, 0), -1);
  }
}

}  // namespace
}  // namespace ixo
