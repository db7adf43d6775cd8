/*
 * Printer contexts turn page rasters into one PDF file. createPrinterContext attaches a
 * PrintDocument to a new context, holding a copy of the printer setting and its page geometry.
 * StartDocW opens a hidden file in the printer's folder with a cairo PDF stream writing into it.
 * StartPage gives the context a white Bitmap, EndPage paints it as one PDF page, and EndDoc
 * finishes the PDF and renames the file, while AbortDoc or closing the context removes it. A
 * nonzero job marks an open document and a non-null context page an open page; the functions
 * refuse calls outside StartDocW, then pairs of StartPage and EndPage, then EndDoc.
 */
#include "win32/gdi/printer_dc.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include "win32/errors.h"
#include "win32/gdi/bitmaps.h"
#include "win32/gdi/gdi_state.h"
#include "win32/gui/gui_types.h"
#include "win32/unicode.h"

namespace win32::gdi {

// A printer context's printer and its open document.
struct PrintDocument {
  PrinterSetting printer;
  PageGeometry page;
  // The open document: its hidden file, the PDF written into it and the
  // name it gets at the end.
  int file = -1;
  std::string hiddenPath;
  std::string name;
  // Writes through writeToFile into file, whose address cairo keeps as its closure, so the
  // document must not move while the PDF is open.
  cairo_surface_t* pdf = nullptr;
  // 0 while no document is open, otherwise the number StartDocW answered.
  int job = 0;
};

namespace {

// Shared by every context; with the process id it gives each document in the process its own
// hidden file name.
std::atomic<int> jobCounter{0};

// Loops over short writes and retries on EINTR; a failed or zero-byte write makes cairo record a
// write error, which the later status checks see.
cairo_status_t writeToFile(void* closure, const unsigned char* data, unsigned int length) {
  int file = *static_cast<int*>(closure);
  while (length > 0) {
    ssize_t written = write(file, data, length);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return CAIRO_STATUS_WRITE_ERROR;
    data += written;
    length -= static_cast<unsigned int>(written);
  }
  return CAIRO_STATUS_SUCCESS;
}

// The document name as a file name: letters, digits, space, "-", "_" and
// "." kept (a leading "." replaced, so the file is never hidden), the rest
// "_", at most 100 characters.
std::string safeFileName(LPCWSTR documentName) {
  std::string name;
  // Each UTF-16 unit becomes one character, so a character outside ASCII, or a surrogate pair,
  // becomes one or two "_"; for example ".plan" gives "_plan".
  for (const WCHAR* unit = documentName; unit != nullptr && *unit != 0 && name.size() < 100; ++unit) {
    WCHAR c = *unit;
    bool kept = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u' ' ||
                c == u'-' || c == u'_' || (c == u'.' && !name.empty());
    name += kept ? static_cast<char>(c) : '_';
  }
  // A null or empty name gives "document".
  return name.empty() ? "document" : name;
}

std::shared_ptr<DeviceContext> printerContext(HDC dc) {
  auto context = findContext(dc);
  if (context == nullptr) return nullptr;
  // A context of another kind fails as a bad handle.
  if (context->printer == nullptr) return SetLastError(ERROR_INVALID_HANDLE), nullptr;
  return context;
}

// Ends the document's PDF and file; the hidden file stays for the caller.
bool closeDocument(PrintDocument& document) {
  bool written = true;
  if (document.pdf != nullptr) {
    cairo_surface_finish(document.pdf);
    // The status is read after finish, which flushes the last output through writeToFile, and
    // before the surface is destroyed.
    written = cairo_surface_status(document.pdf) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(document.pdf);
    document.pdf = nullptr;
  }
  if (document.file >= 0) {
    // A failed close also counts as a failed write.
    written = close(document.file) == 0 && written;
    document.file = -1;
  }
  document.job = 0;
  return written;
}

void abortDocument(DeviceContext& context) {
  PrintDocument& document = *context.printer;
  // The open page is dropped first, so later drawing lands nowhere.
  context.page.reset();
  // Returns early without a document, so the hidden path left from a finished document is never
  // unlinked again.
  if (document.job == 0) return;
  closeDocument(document);
  unlink(document.hiddenPath.c_str());
}

// Gives the finished file its name without replacing another file.
bool nameDocument(const PrintDocument& document) {
  for (int attempt = 1; attempt <= 1000; ++attempt) {
    std::string path = document.printer.folder + "/" + document.name +
                       (attempt == 1 ? std::string() : " (" + std::to_string(attempt) + ")") + ".pdf";
    // RENAME_NOREPLACE makes the check and the rename one step; "Report.pdf" taken gives "Report
    // (2).pdf", and so on up to " (1000)".
    if (renameat2(AT_FDCWD, document.hiddenPath.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EEXIST) break;
  }
  // Any other error, or all 1000 names taken, removes the hidden file, so the document is lost.
  unlink(document.hiddenPath.c_str());
  return false;
}

// The page's pixels as grey levels.
void makeGrey(Bitmap& page) {
  for (int y = 0; y < page.height; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(page.memory.get() + page.rowBytes * static_cast<size_t>(y));
    for (int x = 0; x < page.width; ++x) {
      uint32_t pixel = row[x];
      // The weights sum to 256, so the result stays within 0..255; pure red gives 255 * 77 >> 8 =
      // 76.
      uint32_t grey = (((pixel >> 16) & 0xFF) * 77 + ((pixel >> 8) & 0xFF) * 151 + (pixel & 0xFF) * 28) >> 8;
      // Copies the grey into red, green and blue; the top byte becomes 0, which RGB24 ignores.
      row[x] = grey * 0x010101;
    }
  }
}

// Paints the page raster into a new PDF page.
bool emitPage(PrintDocument& document, Bitmap& page) {
  if (document.page.monochrome) makeGrey(page);
  std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> image(
      cairo_image_surface_create(CAIRO_FORMAT_RGB24, page.width, page.height), cairo_surface_destroy);
  if (cairo_surface_status(image.get()) != CAIRO_STATUS_SUCCESS) return false;
  // The flush before writing into the pixel data and mark_dirty after it are the order cairo needs
  // for direct access.
  cairo_surface_flush(image.get());
  unsigned char* pixels = cairo_image_surface_get_data(image.get());
  auto stride = static_cast<size_t>(cairo_image_surface_get_stride(image.get()));
  // The cairo stride may be wider than width * 4, so rows are copied one at a time.
  for (int y = 0; y < page.height; ++y) {
    std::memcpy(pixels + stride * static_cast<size_t>(y), page.memory.get() + page.rowBytes * static_cast<size_t>(y),
                static_cast<size_t>(page.width) * 4);
  }
  cairo_surface_mark_dirty(image.get());
  cairo_t* cairo = cairo_create(document.pdf);
  // Device pixels to points: at 600 dpi one pixel is 0.12 point; the translation places the
  // printable area at its offset on the paper.
  cairo_scale(cairo, 72.0 / document.page.dpiX, 72.0 / document.page.dpiY);
  cairo_translate(cairo, document.page.offsetX, document.page.offsetY);
  // A page stored at shift 1 is drawn twice as large, so each stored pixel covers two device
  // pixels; the nearest filter keeps it sharp.
  cairo_scale(cairo, 1 << page.shift, 1 << page.shift);
  cairo_set_source_surface(cairo, image.get(), 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cairo), CAIRO_FILTER_NEAREST);
  cairo_paint(cairo);
  cairo_show_page(cairo);
  cairo_destroy(cairo);
  return cairo_surface_status(document.pdf) == CAIRO_STATUS_SUCCESS;
}

}  // namespace

HDC createPrinterContext(LPCWSTR device, const DEVMODEW* mode) {
  std::vector<PrinterSetting> printers = configuredPrinters();
  // A null device fails like an unknown name.
  const PrinterSetting* printer = device != nullptr ? findPrinterSetting(printers, device) : nullptr;
  if (printer == nullptr) return SetLastError(ERROR_INVALID_PRINTER_NAME), nullptr;
  auto document = std::make_shared<PrintDocument>();
  // The setting is copied, so the printers vector may go when this returns.
  document->printer = *printer;
  document->page = pageGeometry(*printer, mode);
  auto context = std::make_shared<DeviceContext>();
  context->printer = std::move(document);
  return issueContext(std::move(context));
}

int printerDeviceCaps(const DeviceContext& context, int index) {
  const PageGeometry& page = context.printer->page;
  switch (index) {
    case LOGPIXELSX: return page.dpiX;
    case LOGPIXELSY: return page.dpiY;
    case HORZRES: return page.printableWidth;
    case VERTRES: return page.printableHeight;
    case PHYSICALWIDTH: return page.physicalWidth;
    case PHYSICALHEIGHT: return page.physicalHeight;
    case PHYSICALOFFSETX: return page.offsetX;
    case PHYSICALOFFSETY: return page.offsetY;
    case BITSPIXEL: return 32;
    case PLANES: return 1;
    case NUMCOLORS: return -1;
    case TECHNOLOGY: return DT_RASPRINTER;
    default: return 0;
  }
}

void closePrinterContext(DeviceContext& context) { abortDocument(context); }

}  // namespace win32::gdi

using namespace win32::gdi;

int StartDocW(HDC dc, const DOCINFOW* info) {
  auto context = printerContext(dc);
  if (context == nullptr) return SP_ERROR;
  if (info == nullptr) return SetLastError(ERROR_INVALID_PARAMETER), SP_ERROR;
  PrintDocument& document = *context->printer;
  // A second StartDocW while a document is open fails.
  if (document.job != 0) return SetLastError(ERROR_INVALID_PARAMETER), SP_ERROR;
  int job = ++jobCounter;
  document.hiddenPath =
      document.printer.folder + "/.ixo-print-" + std::to_string(getpid()) + "-" + std::to_string(job) + ".tmp";
  // O_EXCL refuses an existing file rather than writing into it.
  document.file = open(document.hiddenPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (document.file < 0) return SetLastError(win32::errorFromErrno(errno)), SP_ERROR;
  document.name = safeFileName(info->lpszDocName);
  document.job = job;
  const win32::PageGeometry& page = document.page;
  // Paper size in points: 5100 pixels at 600 dpi give 612 points.
  document.pdf = cairo_pdf_surface_create_for_stream(writeToFile, &document.file,
                                                     page.physicalWidth * 72.0 / page.dpiX,
                                                     page.physicalHeight * 72.0 / page.dpiY);
  if (cairo_surface_status(document.pdf) != CAIRO_STATUS_SUCCESS) {
    // job is already set, so this closes the file and removes it.
    abortDocument(*context);
    return SetLastError(ERROR_NOT_ENOUGH_MEMORY), SP_ERROR;
  }
  return job;
}

int StartPage(HDC dc) {
  auto context = printerContext(dc);
  if (context == nullptr) return SP_ERROR;
  const win32::PageGeometry& geometry = context->printer->page;
  if (context->printer->job == 0 || context->page != nullptr) return SetLastError(ERROR_INVALID_PARAMETER), SP_ERROR;
  auto page = std::make_shared<Bitmap>();
  // A page whose raster at the printer's resolution would pass the bitmap
  // limit is kept at a half, a quarter, ... of it: drawing still counts in
  // device pixels, and the page is scaled back up into the PDF.
  auto stored = [&](int length) { return (length + (1 << page->shift) - 1) >> page->shift; };
  // Raises shift until 4 bytes per stored pixel fit within maxBitmapBytes.
  while (uint64_t{4} * static_cast<uint64_t>(stored(geometry.printableWidth)) *
             static_cast<uint64_t>(stored(geometry.printableHeight)) > maxBitmapBytes) {
    ++page->shift;
  }
  page->width = stored(geometry.printableWidth);
  page->height = stored(geometry.printableHeight);
  page->rowBytes = static_cast<size_t>(page->width) * 4;
  size_t bytes = page->rowBytes * static_cast<size_t>(page->height);
  page->memory.reset(new (std::nothrow) uint8_t[bytes]);
  if (page->memory == nullptr) return SetLastError(ERROR_NOT_ENOUGH_MEMORY), SP_ERROR;
  // Bytes of 0xFF make every pixel white.
  std::memset(page->memory.get(), 0xFF, bytes);
  context->page = std::move(page);
  return 1;
}

int EndPage(HDC dc) {
  auto context = printerContext(dc);
  if (context == nullptr) return SP_ERROR;
  if (context->page == nullptr) return SetLastError(ERROR_INVALID_PARAMETER), SP_ERROR;
  // The page leaves the context before it is painted, so it is closed even when painting fails.
  std::shared_ptr<Bitmap> page = std::move(context->page);
  return emitPage(*context->printer, *page) ? 1 : (SetLastError(ERROR_WRITE_FAULT), SP_ERROR);
}

int EndDoc(HDC dc) {
  auto context = printerContext(dc);
  if (context == nullptr) return SP_ERROR;
  PrintDocument& document = *context->printer;
  if (document.job == 0) return SetLastError(ERROR_INVALID_PARAMETER), SP_ERROR;
  // A page still open is part of the document.
  if (context->page != nullptr) {
    std::shared_ptr<Bitmap> page = std::move(context->page);
    // A failed write here leaves the PDF status in error, which closeDocument reports.
    emitPage(document, *page);
  }
  bool written = closeDocument(document);
  if (!written) {
    // A document that could not be written fully is removed rather than named.
    unlink(document.hiddenPath.c_str());
    return SetLastError(ERROR_WRITE_FAULT), SP_ERROR;
  }
  return nameDocument(document) ? 1 : (SetLastError(ERROR_FILE_EXISTS), SP_ERROR);
}

int AbortDoc(HDC dc) {
  auto context = printerContext(dc);
  if (context == nullptr) return SP_ERROR;
  if (context->printer->job == 0) return SetLastError(ERROR_INVALID_PARAMETER), SP_ERROR;
  abortDocument(*context);
  return 1;
}
