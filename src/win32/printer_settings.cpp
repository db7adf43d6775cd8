/*
 * Parses the printer list setting: entries are separated by ';', each written
 * "NAME[@RESOLUTION]=FOLDER". The name is decoded strictly from UTF-8 and then checked; the folder
 * must be absolute. Entries that fail to parse, and later entries repeating an earlier name, are
 * skipped without error. findPrinterSetting compares names with only 'a'-'z' folded to upper case.
 */
#include "win32/printer_settings.h"

#include <charconv>

namespace win32 {

namespace {

// UTF-8 to UTF-16; false for a malformed sequence.
bool decodeName(std::string_view text, std::u16string& out) {
  for (size_t i = 0; i < text.size();) {
    auto byte = static_cast<unsigned char>(text[i]);
    // The lead byte decides how many continuation bytes follow; a stray continuation byte or a
    // lead of 0xF8 or above gives -1, and the length test requires all continuation bytes to be
    // present.
    int extra = byte < 0x80 ? 0 : (byte & 0xE0) == 0xC0 ? 1 : (byte & 0xF0) == 0xE0 ? 2 : (byte & 0xF8) == 0xF0 ? 3 : -1;
    if (extra < 0 || text.size() - i <= static_cast<size_t>(extra)) return false;
    // The mask keeps the lead's payload bits: 0x3F >> 1 = 0x1F keeps 5 bits for two bytes, 4 bits
    // for three and 3 bits for four.
    char32_t code = extra == 0 ? byte : byte & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
      auto next = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
    static constexpr char32_t smallest[] = {0, 0x80, 0x800, 0x10000};
    // Refuses overlong forms (C0 80 decodes to 0, below 0x80), surrogate code points and values
    // above U+10FFFF.
    if (code < smallest[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    if (code >= 0x10000) {
      // Splits into a surrogate pair: U+1F600 less 0x10000 is 0xF600, giving D83D and DE00.
      out += static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
    } else {
      out += static_cast<char16_t>(code);
    }
    i += static_cast<size_t>(extra) + 1;
  }
  return true;
}

bool parseDpi(std::string_view text, int& out) {
  int value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be the number; from_chars takes no sign or spaces, and the value must lie
  // within minPrinterDpi..maxPrinterDpi.
  if (error != std::errc() || end != text.data() + text.size()) return false;
  if (value < minPrinterDpi || value > maxPrinterDpi) return false;
  out = value;
  return true;
}

// "300" or "600x1200".
bool parseResolution(std::string_view text, PrinterSetting& printer) {
  size_t cross = text.find('x');
  // A single number sets both axes: "300" gives 300 by 300, while "600x1200" gives 600 across and
  // 1200 down.
  if (cross == std::string_view::npos) return parseDpi(text, printer.dpiX) && parseDpi(text, printer.dpiY);
  return parseDpi(text.substr(0, cross), printer.dpiX) && parseDpi(text.substr(cross + 1), printer.dpiY);
}

bool validName(const std::u16string& name) {
  if (name.empty() || name.size() > maxPrinterNameLength) return false;
  for (char16_t unit : name) {
    // Control characters, DEL and the separators ',', ';' and '=' are refused, together with empty
    // or overlong names.
    if (unit < 0x20 || unit == 0x7F || unit == u',' || unit == u';' || unit == u'=') return false;
  }
  return true;
}

bool parseEntry(std::string_view entry, PrinterSetting& printer) {
  size_t equals = entry.find('=');
  if (equals == std::string_view::npos) return false;
  std::string_view name = entry.substr(0, equals);
  std::string_view folder = entry.substr(equals + 1);
  // Only the last '@' starts the resolution: "Lab@home@600=/srv/out" names "Lab@home" at 600 dpi.
  size_t at = name.rfind('@');
  if (at != std::string_view::npos) {
    if (!parseResolution(name.substr(at + 1), printer)) return false;
    name = name.substr(0, at);
  }
  if (folder.empty() || folder.front() != '/' || folder.find('\0') != std::string_view::npos) return false;
  printer.folder = std::string(folder);
  return decodeName(name, printer.name) && validName(printer.name);
}

char16_t upper(char16_t unit) { return unit >= u'a' && unit <= u'z' ? static_cast<char16_t>(unit - 32) : unit; }

}  // namespace

std::vector<PrinterSetting> parsePrinterSettings(std::string_view text) {
  std::vector<PrinterSetting> printers;
  while (!text.empty()) {
    size_t end = text.find(';');
    std::string_view entry = text.substr(0, end);
    // Without a further ';' the rest becomes empty and the loop ends; empty entries such as those
    // in ";;" have no '=' and are skipped.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    PrinterSetting printer;
    // The first entry with a given name wins, under the same case folding that lookups use.
    if (parseEntry(entry, printer) && findPrinterSetting(printers, printer.name) == nullptr) {
      printers.push_back(std::move(printer));
    }
  }
  return printers;
}

const PrinterSetting* findPrinterSetting(const std::vector<PrinterSetting>& printers, std::u16string_view name) {
  for (const PrinterSetting& printer : printers) {
    // Names are compared UTF-16 unit by unit, so a difference in length rules out a match at once.
    if (printer.name.size() != name.size()) continue;
    bool same = true;
    for (size_t i = 0; same && i < name.size(); ++i) same = upper(printer.name[i]) == upper(name[i]);
    if (same) return &printer;
  }
  return nullptr;
}

}  // namespace win32
