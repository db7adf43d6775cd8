// One opening of the window system's clipboard, as the clipboard natives
// use it: text (kinds bit 0x1), images (0x2) and file lists (0x4). The
// machine has one opening at a time: from Clipboard::open until close no
// other opening is had (as when another program holds the clipboard), and
// a Clipboard let go while still open closes it, so a forgotten close never
// locks the clipboard for the rest of the run. Each operation opens the
// stand-in's clipboard for the opening's window on the thread that runs it
// and closes it again (which publishes a change), so that an operation
// that waits for another program, or for a large picture's coding, may run
// on a native-call worker while the machine's other threads go on; an
// operation answers false or nothing when it cannot open it.
//
// Everything read from the clipboard is outside input: text ends at its
// terminator or at its block's end, a DIBV5 image is taken as it is only
// when its header, masks and size are exactly those of a top-down 32-bit
// ARGB image, else through its packed-DIB form and that form's checks, and
// a bitmap is copied, never wrapped (it stays the clipboard's).
//
// The opening belongs to the green thread that made it; the natives open
// and close it on the SystemThread and run its operations there or on one
// worker at a time.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "gui/images/native_image.h"
#include "platform/buffer.h"
#include "platform/ref_object.h"
#include "platform/string.h"
#include "win32/types.h"

namespace ixo {

constexpr uint32_t kClipboardText = 0x1;
constexpr uint32_t kClipboardImage = 0x2;
constexpr uint32_t kClipboardFiles = 0x4;

class Clipboard : public RefObject {
 public:
  // Opens the clipboard for the window; null while another opening is had.
  static Clipboard* open(HWND window);
  ~Clipboard() override { close(); }

  bool isOpen() const { return open_ != 0; }
  // The kinds of the mask that the clipboard holds.
  uint32_t availableFormats(uint32_t mask);
  void close();
  bool empty();

  // Appends the text (Unicode, else narrow UTF-8) with every CR that is
  // followed by LF dropped; false when there is none.
  bool getText(TextBuffer& out);
  // Where readImage puts a picture of the size given: room for width x
  // height 0xAARRGGBB words, row after row, or null to take none.
  using ImageTarget = std::function<uint32_t*(int32_t width, int32_t height)>;
  // Writes the clipboard's picture into the words target gives; false when
  // there is none or target took none.
  bool readImage(const ImageTarget& target);
  // Appends the files' names joined by "|"; false without a file list.
  bool getFileList(TextBuffer& out);

  // Empties the clipboard and, for a text (not null), puts it as Unicode
  // and as narrow text of each unit's low byte. False, with nothing put or
  // emptied, for a text longer than win32::maxClipboardTextBytes as UTF-8:
  // another program would not take it whole.
  bool setText(WideView text);
  // Empties the clipboard and puts a top-down 32-bit ARGB DIBV5 of the
  // pixels. False, with nothing put, unless both sides are at least 1, the
  // picture has at most win32::maxClipboardPicturePixels pixels and
  // available holds width x height of them.
  bool setImage(int32_t width, int32_t height, const uint32_t* pixels, int64_t available);
  // Empties the clipboard and puts the names as a wide file list.
  bool setFileList(const std::vector<std::u16string>& names);

 private:
  explicit Clipboard(HWND window) : window_(window) {}
  // Runs use with the stand-in's clipboard open; false when it cannot be
  // opened.
  template <typename Use>
  bool withStore(Use use);
  // The operations themselves, with the stand-in's clipboard open.
  bool readText(TextBuffer& out);
  bool readPicture(const ImageTarget& target);
  bool putFileList(const std::vector<std::u16string>& names);

  const HWND window_;
  uint8_t open_ = 1;
};

}  // namespace ixo
