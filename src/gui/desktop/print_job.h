// Print jobs: the native side of the class library's print job (field 1
// holds its PrintJob, peer kind kPrintJob). A job names its printer (the
// default printer when the program names none), may let the user pick
// another in the print dialog, and owns the printer device context of its
// document from startDocument until the document ends. The printer's
// device mode comes from the dialog or from the printer's driver, with the
// program's printer control applied where the driver announces the field.
//
// A job is used under the VmLock, by whichever language thread holds it.
// The print dialog runs on the main thread for a native-call worker; its
// choice (printer name and device mode) is copied into the job only when
// the call completes, under the VmLock.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/ref_object.h"
#include "win32/gdi/printer_dc.h"
#include "win32/print_dialog.h"

namespace ixo {

// What the program asks of the printer; valuesFlags says which values
// apply.
struct PrinterControl {
  int32_t valuesFlags = 0;
  int32_t duplexMode = 0;
  int32_t printQuality = 0;
  int32_t colorMode = 0;
  int32_t paperSize = 0;
};
constexpr int32_t kControlDuplex = 0x1;
constexpr int32_t kControlQuality = 0x2;
constexpr int32_t kControlColor = 0x4;
constexpr int32_t kControlPaper = 0x8;

// Sets the device mode's fields for the control's values: only fields the
// driver announces in dmFields, only for values the mapping knows.
void applyPrinterControl(const PrinterControl& control, DEVMODEW& mode);

// The printers' names joined by ","; empty when there are none.
std::u16string listPrinterNames();
// The default printer's name; empty when there is none.
std::u16string defaultPrinterName();

class PrintJob : public RefObject {
 public:
  explicit PrintJob(std::u16string printer);
  // A document still open is aborted.
  ~PrintJob() override;

  // A job for the printer, or for the default one when the name is empty;
  // null when there is no default printer.
  static PrintJob* create(std::u16string printer);

  // Starts a document of the name on the job's printer (its context made
  // at the first document); false when no context could be made or
  // StartDocW failed (the context stays).
  bool startDocument(std::u16string_view name, const PrinterControl& control);
  // Ends (or aborts) the document and deletes the context; nothing without
  // a context.
  void endDocument(bool abort);
  // The printer context in advanced mode with the identity transform and
  // the viewport moved by the printable area's offset, so that device
  // pixels count from the paper's corner; null without a context.
  HDC pageTransform();
  // Draws the bitmap (all of its width x height pixels) stretched over the
  // rectangle x, y, width, height given in points at the resolutions
  // (dots per inch) given, counted from the paper's corner whatever the
  // page's graphics did to the context; false without a context.
  bool printImage(HBITMAP bitmap, int32_t width, int32_t height, double x, double y, double pointsWide,
                  double pointsHigh, double xDpi, double yDpi);

  HDC dc() const { return dialog.hDC; }

  std::u16string printer;
  uint32_t selected = 1;
  PRINTDLGW dialog{};
  // The device mode picked in the dialog, or none.
  std::vector<uint8_t> dialogMode;
  int32_t offsetX = 0;
  int32_t offsetY = 0;
  // Peer ids of the page's graphics contexts, given up when the page ends.
  std::vector<uint32_t> pageGraphics;

 private:
  // The device mode for the printer: the dialog's, else the driver's (none
  // when the driver cannot describe the printer).
  std::vector<uint8_t> loadDeviceMode();
};

}  // namespace ixo
