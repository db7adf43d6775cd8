// Test helper: builds zip archives in memory (stored and deflated entries,
// deflated with zlib), with knobs that break single fields on purpose.
#pragma once
#include <zlib.h>

#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ixo::ziptest {

// Raw deflate data (no zlib wrapper) of the bytes, or the zlib-wrapped form.
inline std::string deflateBytes(const std::string& data, bool raw = true, int level = Z_DEFAULT_COMPRESSION) {
  z_stream stream{};
  // A window-bits value of -15 gives raw deflate data with no header or checksum, while 15 adds
  // the zlib wrapper; memory level 8 is the zlib default.
  deflateInit2(&stream, level, Z_DEFLATED, raw ? -15 : 15, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&stream, static_cast<uLong>(data.size())), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  // One Z_FINISH call is enough because deflateBound sized the buffer for the whole output;
  // total_out then trims the unused tail.
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

// One archive member: name and data feed both its local header and its central record, and each
// set optional replaces one computed field so that tests can build a deliberately broken archive.
struct ZipFileEntry {
  ZipFileEntry(std::string name, std::string data, uint16_t method = 8)
      : name(std::move(name)), data(std::move(data)), method(method) {}

  std::string name;
  std::string data;
  // 8 deflates the data; any other method stores it under that number.
  uint16_t method;
  // Written after the name in the central record only; localExtra goes only into the local header,
  // so the two can differ.
  std::string centralExtra;
  std::string localExtra;
  std::string comment;
  // Overrides of single fields, for broken archives.
  std::optional<std::string> payload;  // the bytes written as the entry's data
  // This and the other size, length, offset and signature overrides change only the central
  // record; the local header always gets the computed values.
  std::optional<uint32_t> uncompressedSize;
  std::optional<uint32_t> compressedSize;
  std::optional<uint32_t> localHeaderOffset;
  std::optional<uint16_t> localMethod;
  std::optional<uint32_t> centralSignature;
  // Only the length field changes, while the full name bytes are still written, so a reader using
  // this length misplaces the fields after it.
  std::optional<uint16_t> nameLength;
  std::optional<uint16_t> extraLength;
  std::optional<uint16_t> commentLength;
};

// Overrides for the end record, plus bytes placed before the first entry; the prefix counts toward
// every recorded offset.
struct ZipLayout {
  std::string prefix;  // bytes before the first local header
  std::string archiveComment;
  std::optional<uint16_t> entryCount;
  std::optional<uint32_t> directorySize;
  std::optional<uint32_t> directoryOffset;
};

class ZipBytes {
 public:
  // Little-endian: 0x0403 is written as 03 then 04.
  void u16(uint32_t value) {
    bytes.push_back(static_cast<char>(value & 0xff));
    bytes.push_back(static_cast<char>((value >> 8) & 0xff));
  }
  // Low half first, so the whole 32-bit value is little-endian too.
  void u32(uint32_t value) {
    u16(value & 0xffff);
    u16(value >> 16);
  }
  void text(const std::string& value) { bytes += value; }

  std::string bytes;
};

// The archive's bytes: local headers and data, the central directory, the
// end record and the archive comment.
inline std::string buildZip(const std::vector<ZipFileEntry>& entries, const ZipLayout& layout = {}) {
  ZipBytes out;
  out.text(layout.prefix);
  std::vector<uint32_t> offsets;
  std::vector<std::string> payloads;
  for (const ZipFileEntry& entry : entries) {
    // value_or evaluates its argument eagerly, so deflateBytes runs even when a payload override
    // is set; the override's bytes are still what gets written.
    std::string payload = entry.payload.value_or(entry.method == 8 ? deflateBytes(entry.data) : entry.data);
    // Measured from the start of the output, prefix included, and kept for the central record's
    // offset field.
    offsets.push_back(static_cast<uint32_t>(out.bytes.size()));
    out.u32(0x04034b50);
    out.u16(20);
    out.u16(0);
    out.u16(entry.localMethod.value_or(entry.method));
    // Fixed time-and-date word; the central copy adds the entry index, so only entry 0 has
    // matching values.
    out.u32(0x5a210000);
    // The CRC always covers entry.data, not an overridden payload.
    out.u32(static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(entry.data.data()),
                                        static_cast<uInt>(entry.data.size()))));
    out.u32(static_cast<uint32_t>(payload.size()));
    out.u32(static_cast<uint32_t>(entry.data.size()));
    out.u16(static_cast<uint32_t>(entry.name.size()));
    out.u16(static_cast<uint32_t>(entry.localExtra.size()));
    out.text(entry.name);
    out.text(entry.localExtra);
    out.text(payload);
    payloads.push_back(payload);
  }
  // The central directory starts right after the last entry's data.
  auto directoryOffset = static_cast<uint32_t>(out.bytes.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    const ZipFileEntry& entry = entries[i];
    out.u32(entry.centralSignature.value_or(0x02014b50));
    out.u16(20);
    out.u16(20);
    out.u16(0);
    out.u16(entry.method);
    // Index added so each central record's time word differs.
    out.u32(0x5a210000 + static_cast<uint32_t>(i));
    out.u32(static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(entry.data.data()),
                                        static_cast<uInt>(entry.data.size()))));
    out.u32(entry.compressedSize.value_or(static_cast<uint32_t>(payloads[i].size())));
    out.u32(entry.uncompressedSize.value_or(static_cast<uint32_t>(entry.data.size())));
    out.u16(entry.nameLength.value_or(static_cast<uint16_t>(entry.name.size())));
    out.u16(entry.extraLength.value_or(static_cast<uint16_t>(entry.centralExtra.size())));
    out.u16(entry.commentLength.value_or(static_cast<uint16_t>(entry.comment.size())));
    // Disk number start, internal attributes and external attributes are all zero.
    out.u16(0);
    out.u16(0);
    out.u32(0);
    out.u32(entry.localHeaderOffset.value_or(offsets[i]));
    out.text(entry.name);
    out.text(entry.centralExtra);
    out.text(entry.comment);
  }
  // Size of all central records together, from the offset taken before the first one.
  auto directorySize = static_cast<uint32_t>(out.bytes.size()) - directoryOffset;
  out.u32(0x06054b50);
  out.u16(0);
  out.u16(0);
  // The count of entries on this disk and the total count share one override.
  out.u16(layout.entryCount.value_or(static_cast<uint16_t>(entries.size())));
  out.u16(layout.entryCount.value_or(static_cast<uint16_t>(entries.size())));
  out.u32(layout.directorySize.value_or(directorySize));
  out.u32(layout.directoryOffset.value_or(directoryOffset));
  // Always the real comment length; the layout has no override for it.
  out.u16(static_cast<uint32_t>(layout.archiveComment.size()));
  out.text(layout.archiveComment);
  return out.bytes;
}

inline void writeFile(const std::string& path, const std::string& bytes) {
  // The ofstream is a temporary, so it is flushed and closed when this statement ends.
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace ixo::ziptest
