// The clipboard's data in the forms X clients exchange it: a BMP file
// (image/bmp) for a packed DIB, and a URI list (text/uri-list) for a file
// list. Data that comes from another client is outside input: a BMP is
// taken only when its file header and the packed DIB after it pass the
// packed-DIB checks, and a URI list yields only file URIs of this machine
// whose percent escapes are whole and decode to UTF-8 without a NUL.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace win32::gui {

// A BMP file of the packed DIB; nothing when the DIB is refused.
std::optional<std::string> bmpFromDib(const std::vector<uint8_t>& dib);
// The packed DIB of a BMP file, with any gap between the colour table and
// the rows that the file header announces taken out; nothing when refused.
std::optional<std::vector<uint8_t>> dibFromBmp(std::string_view bmp);

// One file:// URI a line (CRLF) for each name, as a full Linux path with
// every byte outside the unreserved characters and '/' escaped.
std::string uriListFromNames(const std::vector<std::u16string>& names);
// The names of the list's file URIs (a host, when given, must be
// "localhost"); lines that are empty, comments or other URIs are skipped,
// and so is a URI with a broken escape, a NUL or bytes that are not UTF-8.
std::vector<std::u16string> namesFromUriList(std::string_view list);

// The bytes of a wide DROPFILES block listing the names.
std::vector<uint8_t> dropListOf(const std::vector<std::u16string>& names);

}  // namespace win32::gui
