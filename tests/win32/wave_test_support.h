// Helpers of the wave-device tests: WAV files built and taken apart byte by
// byte, sample patterns, and the device settings pointed at scratch files
// for the length of a test.
#pragma once
#include <cstdint>
#include <string>

#include "win32/process_env.h"
#include "win32/unicode.h"
#include "win32/wave_device.h"

namespace wavetest {

inline uint32_t le32(const std::string& bytes, size_t at) {
  return static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8 |
         static_cast<uint8_t>(bytes[at + 2]) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 3])) << 24;
}
inline uint16_t le16(const std::string& bytes, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8);
}
inline void putLe32(std::string& bytes, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>(value >> (8 * i)));
}
inline void putLe16(std::string& bytes, uint16_t value) {
  bytes.push_back(static_cast<char>(value));
  bytes.push_back(static_cast<char>(value >> 8));
}

// A PCM format with a consistent block size and byte rate.
inline WAVEFORMATEX pcmFormat(WORD channels, DWORD rate, WORD bits) {
  auto align = static_cast<WORD>(channels * ((bits + 7) / 8));
  return {WAVE_FORMAT_PCM, channels, rate, rate * align, align, bits, 0};
}

// The 16-byte body of a format chunk.
inline std::string formatChunkBody(const WAVEFORMATEX& format) {
  std::string body;
  putLe16(body, format.wFormatTag);
  putLe16(body, format.nChannels);
  putLe32(body, format.nSamplesPerSec);
  putLe32(body, format.nAvgBytesPerSec);
  putLe16(body, format.nBlockAlign);
  putLe16(body, format.wBitsPerSample);
  return body;
}

inline std::string chunk(const std::string& id, const std::string& body) {
  std::string bytes = id;
  putLe32(bytes, static_cast<uint32_t>(body.size()));
  return bytes + body + (body.size() % 2 != 0 ? std::string(1, '\0') : "");
}

// A RIFF/WAVE file holding the given chunks.
inline std::string riff(const std::string& chunks) {
  std::string bytes = "RIFF";
  putLe32(bytes, static_cast<uint32_t>(4 + chunks.size()));
  return bytes + "WAVE" + chunks;
}

inline std::string waveFile(const WAVEFORMATEX& format, const std::string& data) {
  return riff(chunk("fmt ", formatChunkBody(format)) + chunk("data", data));
}

// n bytes of a pattern that does not repeat within 251 bytes.
inline std::string pattern(size_t n) {
  std::string bytes(n, '\0');
  for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) % 251);
  return bytes;
}

// Points IXO_WAVE_OUT and IXO_WAVE_IN at the given paths ("" removes the
// setting) and has the stand-in read them; both are removed again at the end.
class WaveSettings {
 public:
  WaveSettings(const std::string& output, const std::string& input) {
    set(u"IXO_WAVE_OUT", output);
    set(u"IXO_WAVE_IN", input);
    win32::reloadWaveSettings();
  }
  ~WaveSettings() {
    SetEnvironmentVariableW(u"IXO_WAVE_OUT", nullptr);
    SetEnvironmentVariableW(u"IXO_WAVE_IN", nullptr);
    win32::reloadWaveSettings();
  }
  WaveSettings(const WaveSettings&) = delete;
  WaveSettings& operator=(const WaveSettings&) = delete;

 private:
  static void set(const char16_t* name, const std::string& value) {
    SetEnvironmentVariableW(name, value.empty() ? nullptr : win32::toUtf16(value).c_str());
  }
};

}  // namespace wavetest
