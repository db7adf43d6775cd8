/*
 * Maps the program's printer control onto a printer device mode, lists the printers and finds the
 * default one, and runs a PrintJob's document. create picks the printer, startDocument builds the
 * device context, pageTransform and printImage draw on it, and endDocument or the destructor
 * deletes it. The context lives in dialog.hDC: it is made when a document starts with none present
 * and is cleared when the document ends, so each new document gets a fresh context with the
 * control applied again. pageTransform reads offsetX and offsetY, which must already be set for
 * the current page.
 */
#include "gui/desktop/print_job.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "gui/windows/native_window.h"
#include "gui/windows/window_host.h"
#include "win32/libraries.h"

namespace ixo {

namespace {

// Language values to device mode values; -1 ends a table.
struct ValueMap {
  int32_t from;
  int16_t to;
};
// Each row maps a control value to a device mode constant; for example duplex value 2 gives
// DMDUP_VERTICAL, while a value with no row leaves the field as the driver gave it.
constexpr ValueMap kDuplexValues[] = {{0, DMDUP_SIMPLEX}, {2, DMDUP_VERTICAL}, {1, DMDUP_HORIZONTAL}, {-1, 0}};
constexpr ValueMap kQualityValues[] = {
    {0, DMRES_DRAFT}, {2, DMRES_LOW}, {4, DMRES_MEDIUM}, {6, DMRES_HIGH}, {8, DMRES_HIGH}, {-1, 0}};
constexpr ValueMap kColorValues[] = {
    {0, DMCOLOR_MONOCHROME}, {1, DMCOLOR_MONOCHROME}, {2, DMCOLOR_COLOR}, {3, DMCOLOR_COLOR}, {-1, 0}};
constexpr ValueMap kPaperValues[] = {{0, DMPAPER_LETTER}, {1, DMPAPER_LEGAL}, {2, DMPAPER_A4}, {-1, 0}};

// Sets the field to the mapped value when the control asks for it, the
// driver announces the field and the table knows the value.
void applyValue(const PrinterControl& control, int32_t flag, int32_t value, const ValueMap* table, DEVMODEW& mode,
                DWORD field, int16_t& target) {
  // Nothing changes unless the control's flag bit is set and the driver lists the field in
  // dmFields.
  if ((control.valuesFlags & flag) == 0 || (mode.dmFields & field) == 0) return;
  // The loop stops at the first negative from, so a control value of -1 or below never matches.
  for (; table->from >= 0; ++table) {
    if (table->from == value) {
      target = table->to;
      return;
    }
  }
}

// The application frame, the owner of the printer's dialogs; null in the
// console build or before the frame exists.
HWND frameWindow() {
  WindowHost* host = windowHost.load();
  WindowPeer* frame = host != nullptr ? host->framePeer : nullptr;
  return frame != nullptr && frame->window != nullptr ? frame->window->getHwnd() : nullptr;
}

// GetDefaultPrinterW of winspool.drv into the buffer of `size` characters;
// size then holds the characters the name needs.
bool askDefaultPrinter(LPGETDEFAULTPRINTERW ask, std::u16string& out, DWORD size) {
  out.assign(size, u'\0');
  DWORD given = size;
  if (!ask(out.data(), &given)) {
    // On failure, given holds the length the name needs, and out is resized to it so the caller
    // can read it back from size().
    out.assign(given, u'\0');
    return false;
  }
  // Trims the buffer at the first NUL, leaving only the name.
  out.resize(std::char_traits<char16_t>::length(out.c_str()));
  return true;
}

// Points to device pixels, saturated to what the drawing code takes.
int32_t toDevice(double points, double resolution) {
  // For example, 36 points at 600 dpi gives trunc(36 * 600 / 72) = 300 pixels.
  double pixels = std::trunc(points * resolution / 72.0);
  // The result is clamped to plus or minus 2^28; a NaN fails this test and becomes the negative
  // bound.
  if (!(pixels > -(1 << 28))) return -(1 << 28);
  return pixels < (1 << 28) ? static_cast<int32_t>(pixels) : (1 << 28);
}

}  // namespace

void applyPrinterControl(const PrinterControl& control, DEVMODEW& mode) {
  applyValue(control, kControlDuplex, control.duplexMode, kDuplexValues, mode, DM_DUPLEX, mode.dmDuplex);
  applyValue(control, kControlQuality, control.printQuality, kQualityValues, mode, DM_PRINTQUALITY,
             mode.dmPrintQuality);
  applyValue(control, kControlColor, control.colorMode, kColorValues, mode, DM_COLOR, mode.dmColor);
  applyValue(control, kControlPaper, control.paperSize, kPaperValues, mode, DM_PAPERSIZE, mode.dmPaperSize);
}

std::u16string listPrinterNames() {
  std::u16string names;
  for (DWORD flags : {PRINTER_ENUM_LOCAL, PRINTER_ENUM_CONNECTIONS}) {
    DWORD needed = 0;
    DWORD count = 0;
    // The sizing call fails when records exist and reports the bytes it needs in needed; if it
    // succeeds or needs 0 bytes, this kind of printer has nothing to list.
    if (EnumPrintersW(flags, nullptr, 4, nullptr, 0, &needed, &count) || needed == 0) continue;
    std::vector<uint8_t> buffer(needed);
    if (!EnumPrintersW(flags, nullptr, 4, buffer.data(), needed, &needed, &count)) continue;
    for (DWORD i = 0; i < count; ++i) {
      PRINTER_INFO_4W record;
      // Each PRINTER_INFO_4W is copied from its slot in the buffer, and its name is appended
      // before the buffer is freed.
      std::memcpy(&record, buffer.data() + i * sizeof record, sizeof record);
      if (record.pPrinterName == nullptr) continue;
      if (!names.empty()) names += u',';
      names += record.pPrinterName;
    }
  }
  return names;
}

std::u16string defaultPrinterName() {
  constexpr DWORD kFirstSize = 129;
  constexpr DWORD kLargestSize = 32768;
  HMODULE library = LoadLibraryW(u"winspool.drv");
  if (library == nullptr) return std::u16string();
  auto ask = reinterpret_cast<LPGETDEFAULTPRINTERW>(reinterpret_cast<void*>(GetProcAddress(library, "GetDefaultPrinterW")));
  std::u16string name;
  if (ask != nullptr && !askDefaultPrinter(ask, name, kFirstSize)) {
    auto needed = static_cast<DWORD>(name.size());
    // A retry happens only when the first answer asked for more than 129 and at most 32768
    // characters; any other failure leaves the name empty.
    if (needed <= kFirstSize || needed > kLargestSize || !askDefaultPrinter(ask, name, needed)) name.clear();
  }
  FreeLibrary(library);
  return name;
}

PrintJob::PrintJob(std::u16string printer) : printer(std::move(printer)) {
  dialog.lStructSize = sizeof(PRINTDLGW);
  // The owner is the frame as it was when the job was made, and may be null.
  dialog.hwndOwner = frameWindow();
  dialog.nFromPage = 1;
  dialog.nToPage = 1;
  dialog.nCopies = 1;
}

PrintJob::~PrintJob() { endDocument(true); }

PrintJob* PrintJob::create(std::u16string printer) {
  if (printer.empty()) printer = defaultPrinterName();
  return printer.empty() ? nullptr : new PrintJob(std::move(printer));
}

std::vector<uint8_t> PrintJob::loadDeviceMode() {
  // A copy is returned, so startDocument's changes to the mode never reach dialogMode.
  if (dialogMode.size() >= sizeof(DEVMODEW)) return dialogMode;
  std::vector<uint8_t> mode;
  HANDLE handle = nullptr;
  if (!OpenPrinterW(printer.data(), &handle, nullptr)) return mode;
  // With no output buffer and mode 0, the call returns the size the driver's device mode needs, or
  // a negative value on error.
  LONG size = DocumentPropertiesW(dialog.hwndOwner, handle, printer.data(), nullptr, nullptr, 0);
  // A driver that answers no size, or one too small for the fields, gives
  // no device mode.
  if (size >= static_cast<LONG>(sizeof(DEVMODEW))) {
    mode.resize(static_cast<size_t>(size));
    auto* out = reinterpret_cast<DEVMODEW*>(mode.data());
    if (DocumentPropertiesW(dialog.hwndOwner, handle, printer.data(), out, nullptr, DM_OUT_BUFFER) < 0) mode.clear();
  }
  ClosePrinter(handle);
  return mode;
}

bool PrintJob::startDocument(std::u16string_view name, const PrinterControl& control) {
  std::u16string documentName(name);
  DOCINFOW info{sizeof(DOCINFOW), documentName.c_str(), nullptr, nullptr, 0};
  if (dialog.hDC == nullptr) {
    std::vector<uint8_t> mode = loadDeviceMode();
    auto* devmode = mode.empty() ? nullptr : reinterpret_cast<DEVMODEW*>(mode.data());
    HANDLE handle = nullptr;
    if (devmode != nullptr) {
      applyPrinterControl(control, *devmode);
      if (OpenPrinterW(printer.data(), &handle, nullptr)) {
        // The driver merges the applied control values into the mode; its result is ignored, so
        // the values set above are used either way.
        DocumentPropertiesW(dialog.hwndOwner, handle, printer.data(), devmode, devmode, DM_IN_BUFFER | DM_OUT_BUFFER);
        ClosePrinter(handle);
      }
    }
    HDC dc = CreateDCW(u"winspool", printer.c_str(), nullptr, devmode);
    // If the call with the winspool driver name fails, it is retried with no driver name.
    if (dc == nullptr) dc = CreateDCW(nullptr, printer.c_str(), nullptr, devmode);
    if (dc == nullptr) return false;
    dialog.hDC = dc;
  }
  // On failure the context stays in dialog.hDC, so endDocument or the destructor still deletes it.
  return StartDocW(dialog.hDC, &info) >= 1;
}

void PrintJob::endDocument(bool abort) {
  if (dialog.hDC == nullptr) return;
  if (abort) {
    AbortDoc(dialog.hDC);
  } else {
    EndDoc(dialog.hDC);
  }
  DeleteDC(dialog.hDC);
  // Clearing the handle makes a later endDocument call, including the one in the destructor, do
  // nothing.
  dialog.hDC = nullptr;
}

HDC PrintJob::pageTransform() {
  HDC dc = dialog.hDC;
  if (dc == nullptr) return nullptr;
  // The world transform is reset only when advanced mode could be set, which undoes any transform
  // left behind by the page's graphics.
  if (SetGraphicsMode(dc, GM_ADVANCED) != 0) {
    XFORM identity{1, 0, 0, 1, 0, 0};
    SetWorldTransform(dc, &identity);
  }
  // With the origin at -offset, logical (offsetX, offsetY) falls on device pixel (0, 0) at the
  // printable area's corner, so logical (0, 0) is the paper's corner.
  SetViewportOrgEx(dc, -offsetX, -offsetY, nullptr);
  return dc;
}

bool PrintJob::printImage(HBITMAP bitmap, int32_t width, int32_t height, double x, double y, double pointsWide,
                          double pointsHigh, double xDpi, double yDpi) {
  // The page transform puts the paper's corner at the origin: the offset of
  // the printable area is taken off there and nowhere else.
  HDC dc = pageTransform();
  if (dc == nullptr) return false;
  HDC memory = CreateCompatibleDC(dc);
  if (memory == nullptr) return false;
  HGDIOBJ old = SelectObject(memory, bitmap);
  StretchBlt(dc, toDevice(x, xDpi), toDevice(y, yDpi), toDevice(pointsWide, xDpi), toDevice(pointsHigh, yDpi), memory,
             0, 0, width, height, SRCCOPY);
  // The memory context's original bitmap is selected back in before the context is deleted, so the
  // caller's bitmap is left unselected.
  SelectObject(memory, old);
  DeleteDC(memory);
  return true;
}

}  // namespace ixo
