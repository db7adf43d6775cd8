// The clipboard of the stand-in: one store per process of formats, each a
// global memory block (a bitmap handle for CF_BITMAP). A thread opens the
// clipboard (for a window, or none), and only while that thread holds it
// open may it empty it, put data on it, read data and list the formats;
// another thread's open fails with ERROR_ACCESS_DENIED until it is closed.
// The store owns what is put on it: emptying frees the blocks and deletes
// the bitmap, and a handle read from it stays the store's.
//
// Formats missing from the store are made from others on their first read
// and kept like put ones until the store changes: CF_TEXT from
// CF_UNICODETEXT and back (narrow text is UTF-8 here), and CF_DIB from
// CF_DIBV5. What they are made from is outside input: text ends at its
// first 0 or at the block's end, and a DIBV5 is used only when its header
// fits in the block.
//
// A display back-end may share the store with other programs through a
// ClipboardShare. When the store changed while open, closing it publishes
// what it holds; while the share says the store no longer speaks for the
// shared clipboard (another program put data since), an open drops the
// store's data and lists what that program offers instead, and reading
// such a format fetches it then. The share's waits are bounded, and the
// store's lock is let go while the share is asked (only the thread that has
// the clipboard open changes the data meanwhile), so a wait for another
// program holds up no other thread.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "win32/global_memory.h"
#include "win32/types.h"

constexpr UINT CF_TEXT = 1;
constexpr UINT CF_BITMAP = 2;
constexpr UINT CF_DIB = 8;
constexpr UINT CF_UNICODETEXT = 13;
constexpr UINT CF_HDROP = 15;
constexpr UINT CF_DIBV5 = 17;

constexpr DWORD ERROR_CLIPBOARD_NOT_OPEN = 1418;

// Opens the clipboard for the calling thread (and the window, which may be
// null); TRUE also when this thread holds it open already. FALSE with
// ERROR_ACCESS_DENIED while another thread holds it, with
// ERROR_INVALID_WINDOW_HANDLE for a window that does not exist.
BOOL OpenClipboard(HWND owner);
// FALSE with ERROR_CLIPBOARD_NOT_OPEN unless this thread holds it open.
BOOL CloseClipboard();
// Frees every format; the opening window becomes the owner.
BOOL EmptyClipboard();
// Puts the block (a bitmap for CF_BITMAP) on the clipboard in place of any
// data of the format; the clipboard owns it from then on. Answers the
// handle; null with ERROR_INVALID_PARAMETER for a null one (no data is
// promised for later) or with ERROR_INVALID_HANDLE for a handle of the
// wrong kind.
HANDLE SetClipboardData(UINT format, HANDLE data);
// The data of the format (made from another format where that is possible),
// owned by the clipboard; null when there is none.
HANDLE GetClipboardData(UINT format);
// The format after the given one (0: the first): those put on the clipboard
// in the order they were put, then those that can be made from them. 0
// with ERROR_SUCCESS after the last.
UINT EnumClipboardFormats(UINT format);
// Whether the format's data is there or can be made; the clipboard need not
// be open.
BOOL IsClipboardFormatAvailable(UINT format);
// The window the clipboard was last emptied for.
HWND GetClipboardOwner();

namespace win32 {

// The most pixels a picture on the clipboard has (4096 x 4096; the sides
// are free): the machine puts no larger one, so that whatever one program
// puts another takes whole from the shared clipboard, whose transfer cap
// carries the largest encoding of such a picture; a larger picture offered
// by another program is refused from its header.
constexpr int64_t maxClipboardPicturePixels = int64_t{1} << 24;

// The most text on the clipboard takes as UTF-8 (64 MB), and the most text
// or file list another program's clipboard brings in: the machine puts no
// longer text, so that what one program puts another takes whole.
constexpr size_t maxClipboardTextBytes = size_t{64} << 20;

// What the store publishes: the text (CF_UNICODETEXT, else made from
// CF_TEXT), the picture as a packed DIB (CF_DIBV5 as it is, so that its
// alpha mask goes along, else CF_DIB) and the names of a CF_HDROP list,
// each when there is one.
struct SharedClipboard {
  std::optional<std::u16string> text;
  std::optional<std::vector<uint8_t>> dib;
  std::optional<std::vector<std::u16string>> files;
};

class ClipboardShare {
 public:
  virtual ~ClipboardShare() = default;
  // The store changed: from now on the shared clipboard offers this.
  virtual void publish(SharedClipboard contents) = 0;
  // Whether what was last published is still the shared clipboard.
  virtual bool speaksForShared() = 0;
  // Which of CF_UNICODETEXT, CF_DIB and CF_HDROP the program that holds
  // the shared clipboard offers; nothing when none does or it does not
  // answer in time.
  virtual std::vector<UINT> offered() = 0;
  // That program's data of one of those formats as a new global memory
  // block (a packed DIB for CF_DIB, a wide DROPFILES list for CF_HDROP),
  // checked as outside input; null when it is not there, refused or late.
  virtual HGLOBAL fetch(UINT format) = 0;
  // The process ends: asks whoever keeps the shared clipboard's contents
  // past the program that put them to take a copy of what was last
  // published, when it still is the shared clipboard. The wait for the
  // answer is bounded.
  virtual void handOver() {}
};

// Shares the store through the share from now on (null: no longer).
void setClipboardShare(ClipboardShare* share);
// The process ends (ExitProcess): the share hands over what the program
// put on the shared clipboard, so that it outlives the program as the
// clipboard's data does on the original platform.
void handOverClipboard();

// Frees every format and closes the clipboard (tests start from nothing).
void resetClipboard();
}  // namespace win32
