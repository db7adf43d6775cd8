/*
 * Converts clipboard data between the window system's formats and the forms exchanged with other X
 * clients: CRLF text to LF-only text, packed DIBs to and from BMP files, PNG through conversions
 * handed over by the picture code, and file names to and from file URI lists and DROPFILES blocks.
 * Both PNG functions give nothing until setPngConversions has been called. BMP input from outside
 * is checked against its own headers before any row is read, and against the caller's pixel byte
 * limit before the output is allocated. A received URI list becomes names through
 * namesFromUriList, and dropListOf packs those names for the window system.
 */
#include "win32/gui/x11_clipboard_data.h"

#include <atomic>
#include <cstring>

#include "win32/gdi/packed_dib.h"
#include "win32/desktop.h"
#include "win32/paths.h"
#include "win32/unicode.h"

namespace win32::gui {

namespace {

// The picture code's PNG conversions, once handed over.
std::atomic<const PngConversions*> pngConversions{nullptr};

// 'B', 'M', the file's size, two reserved words, where the rows start.
constexpr size_t fileHeaderSize = 14;

// Copies the word in the machine's own byte order; the caller must already have sized out to hold
// the four bytes at the offset.
void putWord(std::string& out, size_t at, uint32_t word) { std::memcpy(out.data() + at, &word, sizeof word); }

// The caller makes sure the four bytes lie inside the view; rowsOfBmp reads offset 10 only after
// checking the size covers the 14-byte header.
uint32_t wordAt(std::string_view bytes, size_t at) {
  uint32_t word;
  std::memcpy(&word, bytes.data() + at, sizeof word);
  return word;
}

// Bytes kept as they are in a file URI; '/' is among them so path separators stay readable, and
// every other byte becomes a %XX escape.
bool unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~' || c == '/';
}

// -1 marks a non-hex character, which pathOfUri takes as a malformed escape and refuses.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The decoded path of a file URI, or nothing.
std::optional<std::string> pathOfUri(std::string_view uri) {
  constexpr std::string_view scheme = "file://";
  if (uri.substr(0, scheme.size()) != scheme) return std::nullopt;
  uri.remove_prefix(scheme.size());
  size_t slash = uri.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  std::string_view host = uri.substr(0, slash);
  if (!host.empty() && host != "localhost") return std::nullopt;
  std::string path;
  for (size_t i = slash; i < uri.size(); i++) {
    if (uri[i] != '%') {
      path.push_back(uri[i]);
      continue;
    }
    // An escape needs two hex characters after the '%': "%41" gives 4*16+1 = 65, 'A'; "%2" at the
    // end or "%zz" refuses the whole URI.
    int high = i + 2 < uri.size() ? hexValue(uri[i + 1]) : -1;
    int low = high >= 0 ? hexValue(uri[i + 2]) : -1;
    if (low < 0) return std::nullopt;
    path.push_back(static_cast<char>(high * 16 + low));
    i += 2;
  }
  // A NUL would end the name early; bytes that are not UTF-8 would name
  // another file once turned into UTF-16.
  if (path.find('\0') != std::string::npos || toUtf8(toUtf16(path)) != path) return std::nullopt;
  return path;
}

// The layout of a BMP file's packed DIB and its first row, which the file
// header places at the end of the colour table or after a gap, never
// inside the table, with all rows within the file; null when refused.
const uint8_t* rowsOfBmp(std::string_view bmp, gdi::PackedDibLayout& layout) {
  if (bmp.size() < fileHeaderSize || bmp[0] != 'B' || bmp[1] != 'M') return nullptr;
  std::string_view packed = bmp.substr(fileHeaderSize);
  if (!gdi::readPackedDibLayout(reinterpret_cast<const uint8_t*>(packed.data()), packed.size(), layout)) {
    return nullptr;
  }
  // Bytes 10 to 13 of the file header hold where the rows start, counted from the file's start.
  uint64_t rowsAt = wordAt(bmp, 10);
  uint64_t rowsBytes = layout.rowBytes * static_cast<uint64_t>(layout.height);
  // The sums are 64-bit so they cannot wrap, and rowsAt is checked against the size first so the
  // subtraction cannot underflow.
  if (rowsAt < fileHeaderSize + layout.bitsOffset || rowsAt > bmp.size() || rowsBytes > bmp.size() - rowsAt) {
    return nullptr;
  }
  return reinterpret_cast<const uint8_t*>(bmp.data() + rowsAt);
}

}  // namespace

// Drops a CR only when an LF follows it, so a lone CR stays: "a\r\nb\r" becomes "a\nb\r".
std::u16string withLineFeeds(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); i++) {
    if (text[i] != u'\r' || i + 1 >= text.size() || text[i + 1] != u'\n') out.push_back(text[i]);
  }
  return out;
}

// The first call wins and later ones change nothing; only the address is kept, so the object must
// outlive every conversion.
void setPngConversions(const PngConversions& conversions) {
  const PngConversions* none = nullptr;
  pngConversions.compare_exchange_strong(none, &conversions);
}

std::optional<std::string> pngFromDib(const std::vector<uint8_t>& dib) {
  const PngConversions* conversions = pngConversions.load();
  return conversions != nullptr ? conversions->fromDib(dib) : std::nullopt;
}

std::optional<std::vector<uint8_t>> argbDibV5FromPng(std::string_view png, uint64_t maxPixelBytes) {
  const PngConversions* conversions = pngConversions.load();
  return conversions != nullptr ? conversions->toDib(png, maxPixelBytes) : std::nullopt;
}

std::optional<std::string> bmpFromDib(const std::vector<uint8_t>& dib) {
  gdi::PackedDibLayout layout;
  if (!gdi::readPackedDibLayout(dib.data(), dib.size(), layout)) return std::nullopt;
  uint64_t size = fileHeaderSize + dib.size();
  // The file size field is 32 bits wide, so a larger DIB cannot be written as a BMP.
  if (size > UINT32_MAX) return std::nullopt;
  std::string bmp(fileHeaderSize, '\0');
  bmp[0] = 'B';
  bmp[1] = 'M';
  putWord(bmp, 2, static_cast<uint32_t>(size));
  // The rows follow the 14-byte file header plus the DIB's own offset to its bits.
  putWord(bmp, 10, static_cast<uint32_t>(fileHeaderSize + layout.bitsOffset));
  bmp.append(reinterpret_cast<const char*>(dib.data()), dib.size());
  return bmp;
}

std::optional<std::vector<uint8_t>> argbDibV5FromBmp(std::string_view bmp, uint64_t maxPixelBytes) {
  gdi::PackedDibLayout layout;
  const uint8_t* rows = rowsOfBmp(bmp, layout);
  if (rows == nullptr) return std::nullopt;
  // Checked before the output vector is allocated, so an oversized header cannot ask for a huge
  // buffer.
  if (!gdi::pictureWithin(layout.width, layout.height, maxPixelBytes)) return std::nullopt;
  uint64_t pixelBytes = uint64_t{4} * static_cast<uint64_t>(layout.width) * static_cast<uint64_t>(layout.height);
  // Without alpha in the source, every pixel's top byte is set to 0xFF so it shows opaque;
  // otherwise the converted alpha is kept.
  uint32_t opaque = gdi::packedDibCarriesAlpha(layout, rows) ? 0 : 0xFF000000u;
  BITMAPV5HEADER header = gdi::argbDibV5Header(layout.width, layout.height);
  std::vector<uint8_t> dib(sizeof header + pixelBytes);
  std::memcpy(dib.data(), &header, sizeof header);
  std::vector<uint32_t> words(static_cast<size_t>(layout.width));
  size_t wordBytes = words.size() * sizeof(uint32_t);
  for (int32_t y = 0; y < layout.height; ++y) {
    // For a bottom-up picture of height 3, output row 0 takes stored row 2.
    int32_t stored = layout.bottomUp ? layout.height - 1 - y : y;
    gdi::convertPackedDibRow(layout, rows + static_cast<uint64_t>(stored) * layout.rowBytes, words.data());
    for (uint32_t& word : words) word |= opaque;
    std::memcpy(dib.data() + sizeof header + wordBytes * static_cast<uint64_t>(y), words.data(), wordBytes);
  }
  return dib;
}

std::string uriListFromNames(const std::vector<std::u16string>& names) {
  static const char digits[] = "0123456789ABCDEF";
  std::string list;
  for (const std::u16string& name : names) {
    list += "file://";
    // Each name becomes a full Linux path, and every byte that is not unreserved is escaped in
    // uppercase hex, so a space becomes %20; each URI ends with CRLF.
    for (unsigned char c : fullPath(linuxPath(name.c_str()))) {
      if (unreserved(c)) {
        list.push_back(static_cast<char>(c));
      } else {
        list += {'%', digits[c >> 4], digits[c & 15]};
      }
    }
    list += "\r\n";
  }
  return list;
}

std::vector<std::u16string> namesFromUriList(std::string_view list) {
  std::vector<std::u16string> names;
  // Lines end at LF with any trailing CR removed; blank lines and '#' comment lines are skipped,
  // and a line that does not decode to a local path is dropped without notice.
  while (!list.empty()) {
    size_t end = list.find('\n');
    std::string_view line = list.substr(0, end);
    list.remove_prefix(end == std::string_view::npos ? list.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line[0] == '#') continue;
    if (std::optional<std::string> path = pathOfUri(line)) names.push_back(toUtf16(*path));
  }
  return names;
}

std::vector<uint8_t> dropListOf(const std::vector<std::u16string>& names) {
  std::u16string list;
  for (const std::u16string& name : names) {
    list += name;
    list.push_back(0);
  }
  list.push_back(0);
  // The file list starts right after the header and is UTF-16 (fWide TRUE); for names "a" and "b"
  // the list is a\0b\0\0, and for no names it is a single NUL.
  DROPFILES head{sizeof(DROPFILES), {0, 0}, FALSE, TRUE};
  std::vector<uint8_t> bytes(sizeof head + list.size() * sizeof(char16_t));
  std::memcpy(bytes.data(), &head, sizeof head);
  std::memcpy(bytes.data() + sizeof head, list.data(), list.size() * sizeof(char16_t));
  return bytes;
}

}  // namespace win32::gui
