/*
 * Checks how printer controls are written into a device mode, how printers are listed and picked
 * from the IXO_PRINTERS environment variable, and how print jobs turn into PDF files in a scratch
 * folder. The PrintJobs fixture sets the variable before each test, and afterwards clears it and
 * the driver-failure seam, so no test leaks into the next. A job is made for a printer name,
 * opened with startDocument, drawn page by page between StartPage and EndPage, and closed with
 * endDocument before its last dropRef. The PDF it leaves is read back with summarisePdf so that
 * page counts and pixel positions can be checked.
 */
#include "gui/desktop/print_job.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "gui/drawing/graphics_context.h"
#include "tests/win32/gdi/pdf_summary.h"
#include "tests/win32/scratch_directory.h"
#include "win32/libraries.h"
#include "win32/service_seams.h"

namespace ixo {
namespace {

// The control's members are, as the cases show, the flag bits, then duplex, quality, colour and
// paper, each an index that applyPrinterControl maps to a device-mode value. A field changes only
// when the control sets its flag and the mode announces it in dmFields. "everything" traces the
// mapping: duplex 2 gives DMDUP_VERTICAL, quality 0 gives DMRES_DRAFT, colour 3 gives
// DMCOLOR_COLOR and paper 1 gives DMPAPER_LEGAL.
TEST(PrinterControls, ValuesReachOnlyAnnouncedFieldsThroughTheMapping) {
  struct Case {
    const char* what;
    PrinterControl control;
    DWORD announced;
    int16_t paper, quality, colour, duplex;
  };
  // The device mode starts as Letter, quality 300, colour, no duplex.
  const Case cases[] = {
      {"A4 announced", {kControlPaper, 0, 0, 0, 2}, DM_PAPERSIZE, DMPAPER_A4, 300, DMCOLOR_COLOR, 0},
      {"A4 not announced", {kControlPaper, 0, 0, 0, 2}, 0, DMPAPER_LETTER, 300, DMCOLOR_COLOR, 0},
      {"flag not set", {0, 0, 0, 0, 2}, DM_PAPERSIZE, DMPAPER_LETTER, 300, DMCOLOR_COLOR, 0},
      {"quality 3 is no value", {kControlQuality, 0, 3, 0, 0}, DM_PRINTQUALITY, DMPAPER_LETTER, 300, DMCOLOR_COLOR, 0},
      {"quality 8 is high", {kControlQuality, 0, 8, 0, 0}, DM_PRINTQUALITY, DMPAPER_LETTER, DMRES_HIGH, DMCOLOR_COLOR,
       0},
      {"colour 1 is monochrome", {kControlColor, 0, 0, 1, 0}, DM_COLOR, DMPAPER_LETTER, 300, DMCOLOR_MONOCHROME, 0},
      {"duplex 1 turns on the long edge", {kControlDuplex, 1, 0, 0, 0}, DM_DUPLEX, DMPAPER_LETTER, 300, DMCOLOR_COLOR,
       DMDUP_HORIZONTAL},
      {"everything", {0xF, 2, 0, 3, 1}, DM_DUPLEX | DM_PRINTQUALITY | DM_COLOR | DM_PAPERSIZE, DMPAPER_LEGAL,
       DMRES_DRAFT, DMCOLOR_COLOR, DMDUP_VERTICAL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from a fresh default mode, so one case's changes never reach the next;
    // dmFields is then overwritten with just that case's announced flags.
    DEVMODEW mode = win32::defaultDeviceMode(win32::PrinterSetting{u"P", "/tmp", 300, 300});
    mode.dmFields = c.announced;
    applyPrinterControl(c.control, mode);
    EXPECT_EQ(mode.dmPaperSize, c.paper);
    EXPECT_EQ(mode.dmPrintQuality, c.quality);
    EXPECT_EQ(mode.dmColor, c.colour);
    EXPECT_EQ(mode.dmDuplex, c.duplex);
  }
}

// Printers "Desk" (100 dpi, the default) and "Fine" (600 x 1200 dpi)
// writing into a scratch folder.
class PrintJobs : public ::testing::Test {
 protected:
  void SetUp() override {
    // Entries are separated by ';' and written as name@dpi=folder, or name@XxY=folder for separate
    // horizontal and vertical resolutions. Both printers write into the one scratch folder, so
    // empty() tells whether any job left a file.
    setenv("IXO_PRINTERS", ("Desk@100=" + folder.path() + ";Fine@600x1200=" + folder.path()).c_str(), 1);
  }
  void TearDown() override {
    unsetenv("IXO_PRINTERS");
    // Tests that make the driver fail set this seam, so it is cleared here for the next test.
    win32::serviceSeams().printerDriverFails = false;
  }
  bool empty() const { return std::filesystem::is_empty(folder.path()); }

  ScratchDirectory folder;
};

TEST_F(PrintJobs, ListsAndPicksPrinters) {
  // Names come back joined by commas, in the order the variable gives them.
  EXPECT_EQ(listPrinterNames(), u"Desk,Fine");
  // The default printer comes from the built winspool.drv.
  win32::setSystemLibraryDirectory(IXO_BUILD_DIR);
  // An empty name asks for the default printer.
  PrintJob* job = PrintJob::create(u"");
  win32::setSystemLibraryDirectory("");
  ASSERT_NE(job, nullptr);
  EXPECT_EQ(job->printer, u"Desk");
  job->dropRef();
  // Once no printers are configured, the list is empty and asking for the default printer gives no
  // job.
  unsetenv("IXO_PRINTERS");
  EXPECT_EQ(listPrinterNames(), u"");
  EXPECT_EQ(PrintJob::create(u""), nullptr);
}

TEST_F(PrintJobs, ControlSetsThePaperOnlyWhenTheDriverDescribesThePrinter) {
  PrinterControl a4{kControlPaper, 0, 0, 0, 2};
  for (bool driverFails : {false, true}) {
    SCOPED_TRACE(driverFails ? "driver answers -1" : "driver answers");
    // With the seam set, the driver answers -1 to the request that describes the printer.
    win32::serviceSeams().printerDriverFails = driverFails;
    auto* job = new PrintJob(u"Fine");
    ASSERT_TRUE(job->startDocument(u"Sheet", a4));
    // A4 is 11.693 inches high; Letter 11.
    EXPECT_EQ(GetDeviceCaps(job->dc(), PHYSICALHEIGHT), driverFails ? 13200 : 14032);
    // This shows that the second number in "600x1200" is the vertical resolution.
    EXPECT_EQ(GetDeviceCaps(job->dc(), LOGPIXELSY), 1200);
    job->dropRef();  // a job let go aborts its document
  }
  // Both jobs were let go without endDocument, and neither left a file.
  EXPECT_TRUE(empty());
}

TEST_F(PrintJobs, AbortLeavesNoFileAndEndWritesThePagesDrawn) {
  for (bool abort : {true, false}) {
    // The lower-case name still finds the printer "Desk".
    auto* job = new PrintJob(u"desk");
    ASSERT_TRUE(job->startDocument(u"Letter", PrinterControl{}));
    ASSERT_GT(StartPage(job->dc()), 0);
    // The page transform reads these offsets to map paper pixels into the printable area; at 100
    // dpi the offset is 25 pixels, as the pixel checks below assume.
    job->offsetX = GetDeviceCaps(job->dc(), PHYSICALOFFSETX);
    job->offsetY = GetDeviceCaps(job->dc(), PHYSICALOFFSETY);
    GraphicsContext* context = GraphicsContext::forPrinterPage(job->pageTransform(), job);
    context->setBrush(BrushRecord{0, 0, 0, 255, 255, 1});
    // The rectangle starts at (100, 200) and is 20 wide and 10 high.
    context->drawRect(100, 200, 20, 10, true, false);  // paper pixels
    EndPage(job->dc());
    // An abort leaves no file, while an end writes Letter.pdf with the page drawn.
    job->endDocument(abort);
    context->drawRect(0, 0, 10, 10, true, false);  // the context is gone: nothing
    context->dropRef();
    job->dropRef();
    EXPECT_EQ(empty(), abort);
  }
  // Only the second pass, the one that did not abort, wrote this file.
  PdfSummary pdf = summarisePdf(folder.read("Letter.pdf"));
  ASSERT_EQ(pdf.pageSizes.size(), 1u);
  ASSERT_EQ(pdf.images.size(), 1u);
  EXPECT_EQ(pdf.images[0].pixel(75, 175), 0x0000FF);  // 100, 200 less the offset of 25
  // The rectangle spans x 75 to 94 and y 175 to 184 once the offset is taken off, so (94, 184) is
  // its last pixel and (95, 184) the first one outside it.
  EXPECT_EQ(pdf.images[0].pixel(94, 184), 0x0000FF);
  EXPECT_EQ(pdf.images[0].pixel(95, 184), 0xFFFFFF);
}

// An image printed at (1 in, 4 in) lands there on every page, whether the
// page's graphics moved the context's origin (as pageGraphics does on the
// second page) or not, on that page or an earlier one.
TEST_F(PrintJobs, ImagesLandWherePrintedWithOrWithoutPageGraphics) {
  auto* job = new PrintJob(u"Desk");
  ASSERT_TRUE(job->startDocument(u"Images", PrinterControl{}));
  // A 2 x 2 blue bitmap of the printer's format.
  HDC memory = CreateCompatibleDC(job->dc());
  HBITMAP bitmap = CreateCompatibleBitmap(job->dc(), 2, 2);
  HGDIOBJ old = SelectObject(memory, bitmap);
  HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
  RECT all{0, 0, 2, 2};
  FillRect(memory, &all, blue);
  DeleteObject(blue);
  SelectObject(memory, old);
  DeleteDC(memory);
  // Three pages, without, with and without page graphics, show that the origin moved on page two
  // shifts neither that page's image nor the image on page three.
  for (bool withGraphics : {false, true, false}) {
    ASSERT_GT(StartPage(job->dc()), 0);
    job->offsetX = GetDeviceCaps(job->dc(), PHYSICALOFFSETX);
    job->offsetY = GetDeviceCaps(job->dc(), PHYSICALOFFSETY);
    if (withGraphics) job->pageTransform();
    // At 72 units per inch, (72, 288) is (1 in, 4 in) and 36 x 18 is 0.5 x 0.25 in. At 100 dpi
    // that is 50 x 25 paper pixels starting at (100, 400).
    EXPECT_TRUE(job->printImage(bitmap, 2, 2, 72, 288, 36, 18, 100, 100));
    EndPage(job->dc());
  }
  job->endDocument(false);
  job->dropRef();
  DeleteObject(bitmap);
  PdfSummary pdf = summarisePdf(folder.read("Images.pdf"));
  ASSERT_EQ(pdf.images.size(), 3u);
  for (size_t page = 0; page < 3; ++page) {
    SCOPED_TRACE(page);
    // Paper pixels (100, 400) to (150, 425), less the offset of 25.
    EXPECT_EQ(pdf.images[page].pixel(75, 375), 0x0000FF);
    EXPECT_EQ(pdf.images[page].pixel(124, 399), 0x0000FF);
    EXPECT_EQ(pdf.images[page].pixel(74, 375), 0xFFFFFF);
    EXPECT_EQ(pdf.images[page].pixel(75, 374), 0xFFFFFF);
    EXPECT_EQ(pdf.images[page].pixel(125, 400), 0xFFFFFF);
  }
}

}  // namespace
}  // namespace ixo
