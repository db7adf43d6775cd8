#include "win32/clipboard.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "win32/errors.h"
#include "win32/gdi/gdi.h"
#include "win32/gui/windows.h"
#include "win32/threads.h"
#include "win32/unicode.h"

namespace {

struct ClipboardEntry {
  UINT format;
  HANDLE data;
  // Made from another format on a read; dropped whenever data is put.
  bool made;
};

// The process's clipboard. openThread is 0 while it is closed.
struct ClipboardStore {
  std::mutex lock;
  DWORD openThread = 0;
  HWND openWindow = nullptr;
  HWND owner = nullptr;
  std::vector<ClipboardEntry> entries;
};

ClipboardStore& store() {
  static ClipboardStore* instance = new ClipboardStore;
  return *instance;
}

void freeData(const ClipboardEntry& entry) {
  if (entry.format == CF_BITMAP) {
    DeleteObject(entry.data);
  } else {
    GlobalFree(entry.data);
  }
}

// The caller holds the store's lock.
bool heldByCaller(const ClipboardStore& s) {
  if (s.openThread != 0 && s.openThread == GetCurrentThreadId()) return true;
  SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
  return false;
}

const ClipboardEntry* findEntry(const ClipboardStore& s, UINT format) {
  for (const ClipboardEntry& entry : s.entries) {
    if (entry.format == format) return &entry;
  }
  return nullptr;
}

// The format another one is made from (0: none is).
UINT sourceFormatOf(UINT format) {
  switch (format) {
    case CF_TEXT:
      return CF_UNICODETEXT;
    case CF_UNICODETEXT:
      return CF_TEXT;
    case CF_DIB:
      return CF_DIBV5;
    default:
      return 0;
  }
}

bool availableIn(const ClipboardStore& s, UINT format) {
  if (findEntry(s, format) != nullptr) return true;
  UINT source = sourceFormatOf(format);
  return source != 0 && findEntry(s, source) != nullptr;
}

// A new block holding the bytes.
HGLOBAL blockOf(const void* bytes, size_t size) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
  if (block == nullptr) return nullptr;
  if (size != 0) std::memcpy(GlobalLock(block), bytes, size);
  GlobalUnlock(block);
  return block;
}

// The units of a block up to the first 0 or the block's end.
template <typename Unit>
std::basic_string<Unit> textOfBlock(HGLOBAL block) {
  size_t units = GlobalSize(block) / sizeof(Unit);
  std::basic_string<Unit> text(units, Unit{0});
  if (units != 0) std::memcpy(text.data(), GlobalLock(block), units * sizeof(Unit));
  GlobalUnlock(block);
  text.resize(std::min(units, text.find(Unit{0})));
  return text;
}

HGLOBAL narrowFromWide(HGLOBAL wide) {
  std::string text = win32::toUtf8(textOfBlock<char16_t>(wide));
  return blockOf(text.c_str(), text.size() + 1);
}

HGLOBAL wideFromNarrow(HGLOBAL narrow) {
  std::u16string text = win32::toUtf16(textOfBlock<char>(narrow));
  return blockOf(text.c_str(), (text.size() + 1) * sizeof(char16_t));
}

// A packed DIB from a DIBV5 one: the first 40 bytes of the header (with
// its size set to 40), for BI_BITFIELDS the three colour masks, then
// everything after the whole header. Null when the header does not fit.
HGLOBAL dibFromDibV5(HGLOBAL v5) {
  SIZE_T size = GlobalSize(v5);
  if (size < sizeof(BITMAPV5HEADER)) return nullptr;
  std::vector<uint8_t> bytes(size);
  std::memcpy(bytes.data(), GlobalLock(v5), size);
  GlobalUnlock(v5);
  BITMAPV5HEADER header;
  std::memcpy(&header, bytes.data(), sizeof header);
  if (header.bV5Size < sizeof(BITMAPV5HEADER) || header.bV5Size > size) return nullptr;
  std::vector<uint8_t> dib(bytes.begin(), bytes.begin() + sizeof(BITMAPINFOHEADER));
  DWORD shortSize = sizeof(BITMAPINFOHEADER);
  std::memcpy(dib.data(), &shortSize, sizeof shortSize);
  if (header.bV5Compression == BI_BITFIELDS) {
    const DWORD masks[3] = {header.bV5RedMask, header.bV5GreenMask, header.bV5BlueMask};
    const auto* maskBytes = reinterpret_cast<const uint8_t*>(masks);
    dib.insert(dib.end(), maskBytes, maskBytes + sizeof masks);
  }
  dib.insert(dib.end(), bytes.begin() + header.bV5Size, bytes.end());
  return blockOf(dib.data(), dib.size());
}

// Makes the format from its source and keeps it; null when neither is
// there or the source cannot be read. The caller holds the store's lock.
HANDLE makeFormat(ClipboardStore& s, UINT format) {
  const ClipboardEntry* source = findEntry(s, sourceFormatOf(format));
  if (source == nullptr) return nullptr;
  HGLOBAL made = format == CF_TEXT      ? narrowFromWide(source->data)
                 : format == CF_DIB     ? dibFromDibV5(source->data)
                                        : wideFromNarrow(source->data);
  if (made != nullptr) s.entries.push_back({format, made, true});
  return made;
}

void dropEntries(ClipboardStore& s, bool madeOnly) {
  auto kept = std::stable_partition(s.entries.begin(), s.entries.end(),
                                    [madeOnly](const ClipboardEntry& entry) { return madeOnly && !entry.made; });
  std::for_each(kept, s.entries.end(), freeData);
  s.entries.erase(kept, s.entries.end());
}

// Whether the handle is data the format may hold.
bool fitsFormat(UINT format, HANDLE data) {
  if (format == CF_BITMAP) {
    BITMAP bitmap;
    return GetObjectW(data, sizeof bitmap, &bitmap) == sizeof bitmap;
  }
  if (GlobalLock(data) == nullptr) return false;
  GlobalUnlock(data);
  return true;
}

}  // namespace

BOOL OpenClipboard(HWND owner) {
  if (owner != nullptr && !IsWindow(owner)) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), FALSE;
  ClipboardStore& s = store();
  std::lock_guard<std::mutex> guard(s.lock);
  DWORD caller = GetCurrentThreadId();
  if (s.openThread != 0 && s.openThread != caller) return SetLastError(ERROR_ACCESS_DENIED), FALSE;
  s.openThread = caller;
  s.openWindow = owner;
  return TRUE;
}

BOOL CloseClipboard() {
  ClipboardStore& s = store();
  std::lock_guard<std::mutex> guard(s.lock);
  if (!heldByCaller(s)) return FALSE;
  s.openThread = 0;
  s.openWindow = nullptr;
  return TRUE;
}

BOOL EmptyClipboard() {
  ClipboardStore& s = store();
  std::lock_guard<std::mutex> guard(s.lock);
  if (!heldByCaller(s)) return FALSE;
  dropEntries(s, false);
  s.owner = s.openWindow;
  return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE data) {
  ClipboardStore& s = store();
  std::lock_guard<std::mutex> guard(s.lock);
  if (!heldByCaller(s)) return nullptr;
  if (data == nullptr) return SetLastError(ERROR_INVALID_PARAMETER), nullptr;
  if (!fitsFormat(format, data)) return SetLastError(ERROR_INVALID_HANDLE), nullptr;
  dropEntries(s, true);
  auto same = std::find_if(s.entries.begin(), s.entries.end(),
                           [format](const ClipboardEntry& entry) { return entry.format == format; });
  if (same != s.entries.end()) {
    if (same->data != data) freeData(*same);
    same->data = data;
  } else {
    s.entries.push_back({format, data, false});
  }
  return data;
}

HANDLE GetClipboardData(UINT format) {
  ClipboardStore& s = store();
  std::lock_guard<std::mutex> guard(s.lock);
  if (!heldByCaller(s)) return nullptr;
  if (const ClipboardEntry* entry = findEntry(s, format)) return entry->data;
  return makeFormat(s, format);
}

UINT EnumClipboardFormats(UINT format) {
  ClipboardStore& s = store();
  std::lock_guard<std::mutex> guard(s.lock);
  if (!heldByCaller(s)) return 0;
  std::vector<UINT> formats;
  for (const ClipboardEntry& entry : s.entries) {
    if (!entry.made) formats.push_back(entry.format);
  }
  for (UINT candidate : {CF_TEXT, CF_DIB, CF_UNICODETEXT}) {
    const ClipboardEntry* own = findEntry(s, candidate);
    bool put = own != nullptr && !own->made;
    if (!put && findEntry(s, sourceFormatOf(candidate)) != nullptr) formats.push_back(candidate);
  }
  auto at = format == 0 ? formats.begin() : std::find(formats.begin(), formats.end(), format);
  if (format != 0 && at != formats.end()) ++at;
  if (at == formats.end()) return SetLastError(ERROR_SUCCESS), 0;
  return *at;
}

BOOL IsClipboardFormatAvailable(UINT format) {
  ClipboardStore& s = store();
  std::lock_guard<std::mutex> guard(s.lock);
  return availableIn(s, format) ? TRUE : FALSE;
}

HWND GetClipboardOwner() {
  ClipboardStore& s = store();
  std::lock_guard<std::mutex> guard(s.lock);
  return s.owner;
}

void win32::resetClipboard() {
  ClipboardStore& s = store();
  std::lock_guard<std::mutex> guard(s.lock);
  dropEntries(s, false);
  s.openThread = 0;
  s.openWindow = nullptr;
  s.owner = nullptr;
}
