#include "win32/clipboard.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "win32/desktop.h"
#include "win32/errors.h"
#include "win32/gdi/gdi.h"
#include "win32/gui/windows.h"
#include "win32/threads.h"
#include "win32/unicode.h"

namespace {

using win32::ClipboardShare;
using win32::SharedClipboard;

struct ClipboardEntry {
  UINT format;
  HANDLE data;
  // Made from another format, or fetched from the shared clipboard, on a
  // read; dropped whenever data is put.
  bool made;
};

// The process's clipboard. openThread is 0 while it is closed.
struct ClipboardStore {
  std::mutex lock;
  DWORD openThread = 0;
  HWND openWindow = nullptr;
  HWND owner = nullptr;
  std::vector<ClipboardEntry> entries;
  ClipboardShare* share = nullptr;
  // Whether data was emptied or put since the clipboard was opened.
  bool changed = false;
  // The formats another program offers through the share, listed at the
  // open and fetched on their first read.
  std::vector<UINT> offered;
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

bool isOffered(const std::vector<UINT>& offered, UINT format) {
  return std::find(offered.begin(), offered.end(), format) != offered.end();
}

bool heldOrOffered(const ClipboardStore& s, UINT format) {
  return format != 0 && (findEntry(s, format) != nullptr || isOffered(s.offered, format));
}

bool availableIn(const ClipboardStore& s, UINT format) {
  return heldOrOffered(s, format) || heldOrOffered(s, sourceFormatOf(format));
}

using StoreGuard = std::unique_lock<std::mutex>;

// Asks the share with the store's lock let go, so that the wait for another
// program holds up no other thread's use of the store (the thread that has
// the clipboard open is the only one that changes its data meanwhile).
template <typename Ask>
auto askShare(StoreGuard& guard, Ask ask) {
  guard.unlock();
  auto answer = ask();
  guard.lock();
  return answer;
}

// The data of the format the store holds, else fetched from the shared
// clipboard when it is offered there (a format that cannot be fetched is
// offered no more); null when neither. The caller holds the store's lock.
const ClipboardEntry* heldOrFetched(ClipboardStore& s, StoreGuard& guard, UINT format) {
  if (const ClipboardEntry* entry = findEntry(s, format)) return entry;
  if (s.share == nullptr || !isOffered(s.offered, format)) return nullptr;
  ClipboardShare* share = s.share;
  HGLOBAL fetched = askShare(guard, [&] { return share->fetch(format); });
  if (fetched == nullptr) {
    std::erase(s.offered, format);
    return nullptr;
  }
  s.entries.push_back({format, fetched, true});
  return &s.entries.back();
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
  return win32::globalBlockOf(text.c_str(), text.size() + 1);
}

HGLOBAL wideFromNarrow(HGLOBAL narrow) {
  std::u16string text = win32::toUtf16(textOfBlock<char>(narrow));
  return win32::globalBlockOf(text.c_str(), (text.size() + 1) * sizeof(char16_t));
}

// A packed DIB from a DIBV5 one: the first 40 bytes of the header (with
// its size set to 40), for BI_BITFIELDS the three colour masks, then
// everything after the whole header. Null when the header does not fit.
HGLOBAL dibFromDibV5(HGLOBAL v5) {
  SIZE_T size = GlobalSize(v5);
  if (size < sizeof(BITMAPV5HEADER)) return nullptr;
  const auto* bytes = static_cast<const uint8_t*>(GlobalLock(v5));
  BITMAPV5HEADER header;
  std::memcpy(&header, bytes, sizeof header);
  HGLOBAL dib = nullptr;
  if (header.bV5Size >= sizeof(BITMAPV5HEADER) && header.bV5Size <= size) {
    const DWORD masks[3] = {header.bV5RedMask, header.bV5GreenMask, header.bV5BlueMask};
    SIZE_T maskBytes = header.bV5Compression == BI_BITFIELDS ? sizeof masks : 0;
    SIZE_T rest = size - header.bV5Size;
    // Written straight into the new block: the pixels are copied once.
    dib = GlobalAlloc(GMEM_MOVEABLE, sizeof(BITMAPINFOHEADER) + maskBytes + rest);
    if (auto* out = static_cast<uint8_t*>(dib != nullptr ? GlobalLock(dib) : nullptr)) {
      DWORD shortSize = sizeof(BITMAPINFOHEADER);
      std::memcpy(out, bytes, sizeof(BITMAPINFOHEADER));
      std::memcpy(out, &shortSize, sizeof shortSize);
      std::memcpy(out + sizeof(BITMAPINFOHEADER), masks, maskBytes);
      std::memcpy(out + sizeof(BITMAPINFOHEADER) + maskBytes, bytes + header.bV5Size, rest);
      GlobalUnlock(dib);
    }
  }
  GlobalUnlock(v5);
  return dib;
}

// Makes the format from its source and keeps it; null when neither is
// there or the source cannot be read. The caller holds the store's lock.
HANDLE makeFormat(ClipboardStore& s, StoreGuard& guard, UINT format) {
  const ClipboardEntry* source = heldOrFetched(s, guard, sourceFormatOf(format));
  if (source == nullptr) return nullptr;
  HGLOBAL made = format == CF_TEXT      ? narrowFromWide(source->data)
                 : format == CF_DIB     ? dibFromDibV5(source->data)
                                        : wideFromNarrow(source->data);
  if (made != nullptr) s.entries.push_back({format, made, true});
  return made;
}

// The data of the format, made or fetched when that is needed; the caller
// holds the store's lock.
HANDLE dataOf(ClipboardStore& s, StoreGuard& guard, UINT format) {
  if (const ClipboardEntry* entry = heldOrFetched(s, guard, format)) return entry->data;
  return makeFormat(s, guard, format);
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

// The names of a CF_HDROP block.
std::vector<std::u16string> namesOfDrop(HANDLE drop) {
  std::vector<std::u16string> names(DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0));
  for (UINT i = 0; i < names.size(); i++) {
    names[i].resize(DragQueryFileW(drop, i, nullptr, 0) + 1);
    names[i].resize(DragQueryFileW(drop, i, names[i].data(), static_cast<UINT>(names[i].size())));
  }
  return names;
}

// What the store holds, as the share publishes it. The caller holds the
// store's lock.
SharedClipboard sharedContents(ClipboardStore& s, StoreGuard& guard) {
  SharedClipboard contents;
  HANDLE text = dataOf(s, guard, CF_UNICODETEXT);
  if (text != nullptr) contents.text = textOfBlock<char16_t>(text);
  // A DIBV5 goes out as it is, since its header states the alpha mask
  // that a CF_DIB made from it loses.
  const ClipboardEntry* v5 = findEntry(s, CF_DIBV5);
  if (HANDLE dib = v5 != nullptr ? v5->data : dataOf(s, guard, CF_DIB)) {
    SIZE_T size = GlobalSize(dib);
    const auto* bytes = static_cast<const uint8_t*>(GlobalLock(dib));
    contents.dib = std::vector<uint8_t>(bytes, bytes + size);
    GlobalUnlock(dib);
  }
  if (const ClipboardEntry* drop = findEntry(s, CF_HDROP)) contents.files = namesOfDrop(drop->data);
  return contents;
}

// The store's data no longer is the shared clipboard: it gives way to the
// formats the share offers. The caller holds the store's lock and has the
// clipboard open.
void takeShared(ClipboardStore& s, StoreGuard& guard) {
  dropEntries(s, false);
  s.owner = nullptr;
  ClipboardShare* share = s.share;
  s.offered = askShare(guard, [&] { return share->offered(); });
}

}  // namespace

BOOL OpenClipboard(HWND owner) {
  if (owner != nullptr && !IsWindow(owner)) return SetLastError(ERROR_INVALID_WINDOW_HANDLE), FALSE;
  ClipboardStore& s = store();
  StoreGuard guard(s.lock);
  DWORD caller = GetCurrentThreadId();
  if (s.openThread != 0 && s.openThread != caller) return SetLastError(ERROR_ACCESS_DENIED), FALSE;
  bool opening = s.openThread == 0;
  s.openThread = caller;
  s.openWindow = owner;
  if (opening) {
    s.changed = false;
    if (s.share != nullptr && !s.share->speaksForShared()) takeShared(s, guard);
  }
  return TRUE;
}

BOOL CloseClipboard() {
  ClipboardStore& s = store();
  StoreGuard guard(s.lock);
  if (!heldByCaller(s)) return FALSE;
  if (s.changed && s.share != nullptr) s.share->publish(sharedContents(s, guard));
  s.openThread = 0;
  s.openWindow = nullptr;
  return TRUE;
}

BOOL EmptyClipboard() {
  ClipboardStore& s = store();
  std::lock_guard<std::mutex> guard(s.lock);
  if (!heldByCaller(s)) return FALSE;
  dropEntries(s, false);
  s.offered.clear();
  s.changed = true;
  s.owner = s.openWindow;
  return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE data) {
  ClipboardStore& s = store();
  std::lock_guard<std::mutex> guard(s.lock);
  if (!heldByCaller(s)) return nullptr;
  if (data == nullptr) return SetLastError(ERROR_INVALID_PARAMETER), nullptr;
  if (!fitsFormat(format, data)) return SetLastError(ERROR_INVALID_HANDLE), nullptr;
  // Put data replaces what another program offered along with what was made.
  dropEntries(s, true);
  s.offered.clear();
  s.changed = true;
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
  StoreGuard guard(s.lock);
  if (!heldByCaller(s)) return nullptr;
  return dataOf(s, guard, format);
}

UINT EnumClipboardFormats(UINT format) {
  ClipboardStore& s = store();
  std::lock_guard<std::mutex> guard(s.lock);
  if (!heldByCaller(s)) return 0;
  std::vector<UINT> formats;
  for (const ClipboardEntry& entry : s.entries) {
    if (!entry.made) formats.push_back(entry.format);
  }
  formats.insert(formats.end(), s.offered.begin(), s.offered.end());
  for (UINT candidate : {CF_TEXT, CF_DIB, CF_UNICODETEXT}) {
    if (!isOffered(formats, candidate) && heldOrOffered(s, sourceFormatOf(candidate))) {
      formats.push_back(candidate);
    }
  }
  auto at = format == 0 ? formats.begin() : std::find(formats.begin(), formats.end(), format);
  if (format != 0 && at != formats.end()) ++at;
  if (at == formats.end()) return SetLastError(ERROR_SUCCESS), 0;
  return *at;
}

BOOL IsClipboardFormatAvailable(UINT format) {
  ClipboardStore& s = store();
  StoreGuard guard(s.lock);
  // Closed, the store asks the share afresh what another program offers.
  if (s.openThread == 0 && s.share != nullptr && !s.share->speaksForShared()) {
    ClipboardShare* share = s.share;
    std::vector<UINT> offered = askShare(guard, [&] { return share->offered(); });
    return isOffered(offered, format) || isOffered(offered, sourceFormatOf(format)) ? TRUE : FALSE;
  }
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
  s.offered.clear();
  s.changed = false;
  s.openThread = 0;
  s.openWindow = nullptr;
  s.owner = nullptr;
}

void win32::setClipboardShare(ClipboardShare* share) {
  ClipboardStore& s = store();
  std::lock_guard<std::mutex> guard(s.lock);
  s.share = share;
}

void win32::handOverClipboard() {
  ClipboardStore& s = store();
  std::lock_guard<std::mutex> guard(s.lock);
  if (s.share != nullptr) s.share->handOver();
}
