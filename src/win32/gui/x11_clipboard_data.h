// The clipboard's data in the forms X clients exchange it: text with LF
// line ends, a BMP file (image/bmp) or a PNG file (image/png) for a packed
// DIB, and a URI list (text/uri-list) for a file list. Data that comes
// from another client is outside input: a BMP is taken only when its file
// header and the packed DIB after it pass the packed-DIB checks, a PNG
// passes the PNG reader's checks, a picture of either only when its pixels
// fit the caller's cap (checked on the header, before any pixel is
// converted), and a URI list yields only file URIs of this machine whose
// percent escapes are whole and decode to UTF-8 without a NUL. Pictures
// come in as the packed DIB of gdi::argbDibV5Header's form, the clipboard's
// CF_DIBV5 with alpha.
//
// PNG files are written and read by the picture code above this layer,
// which hands its two conversions over with setPngConversions before the
// clipboard is shared; until then there is no image/png.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace win32::gui {

// The text with each CR LF turned into LF (a lone CR stays), as X
// programs expect line ends.
std::u16string withLineFeeds(std::u16string_view text);

// A BMP file of the packed DIB: the DIB whole behind a 14-byte file header
// (so a DIBV5 keeps its alpha mask); nothing when the DIB is refused.
std::optional<std::string> bmpFromDib(const std::vector<uint8_t>& dib);
// The picture of a BMP file, its rows where the file header says (after
// the colour table, a gap allowed), as an ARGB DIBV5: alpha from the alpha
// mask, or from 32-bit words without masks unless their top bytes are all
// 0; opaque otherwise. Nothing when refused or over maxPixelBytes (4 bytes
// a pixel, whatever the sides).
std::optional<std::vector<uint8_t>> argbDibV5FromBmp(std::string_view bmp, uint64_t maxPixelBytes);

// The PNG conversions of the picture code: a PNG file of a packed DIB, and
// the ARGB DIBV5 of a PNG file whose pixels take at most maxPixelBytes;
// each nothing when refused.
struct PngConversions {
  std::optional<std::string> (*fromDib)(const std::vector<uint8_t>& dib);
  std::optional<std::vector<uint8_t>> (*toDib)(std::string_view png, uint64_t maxPixelBytes);
};
// Takes the conversions (which live as long as the process); the first
// call holds, later ones change nothing.
void setPngConversions(const PngConversions& conversions);
// Through the conversions; nothing while there are none.
std::optional<std::string> pngFromDib(const std::vector<uint8_t>& dib);
std::optional<std::vector<uint8_t>> argbDibV5FromPng(std::string_view png, uint64_t maxPixelBytes);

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
