/*
 * Runs printer contexts end to end. Each test points IXO_PRINTERS at a printer with its dots per
 * inch and the scratch folder as output, then opens it with CreateDCW. It drives documents through
 * StartDocW, StartPage, EndPage and EndDoc, and reads the resulting PDF back with summarisePdf.
 * The tests pin the device caps derived from the resolution, file naming from the title, refusals
 * outside a document or page, aborted documents leaving no file, greying in monochrome, and the
 * halved raster at 1200 dpi.
 */
#include "win32/gdi/printer_dc.h"

#include <stdlib.h>

#include <filesystem>

#include "tests/win32/gdi/gdi_test_support.h"
#include "tests/win32/gdi/pdf_summary.h"
#include "tests/win32/scratch_directory.h"

namespace {

// A printer of 100 dots per inch writing into a scratch folder: Letter is
// 850 x 1100 pixels, the printable area 800 x 1050 from (25, 25).
class PrinterContexts : public ::testing::Test {
 protected:
  // Set before every test so CreateDCW finds printer Desk at 100 dpi writing into this test's own
  // folder; TearDown unsets it so no later test sees the printer.
  void SetUp() override { setenv("IXO_PRINTERS", ("Desk@100=" + folder.path()).c_str(), 1); }
  void TearDown() override { unsetenv("IXO_PRINTERS"); }

  // Sorted because directory_iterator gives no defined order, which keeps comparisons with
  // expected name lists stable.
  std::vector<std::string> files() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  // The brush is created and deleted around one FillRect, so each fill leaves no object behind.
  static void fillRect(HDC dc, int left, int top, int right, int bottom, COLORREF colour) {
    HBRUSH brush = CreateSolidBrush(colour);
    RECT rect{left, top, right, bottom};
    FillRect(dc, &rect, brush);
    DeleteObject(brush);
  }

  ScratchDirectory folder;
};

TEST_F(PrinterContexts, DocumentBecomesAPdfOfItsPagesWithTheirRasters) {
  HDC dc = CreateDCW(u"winspool", u"Desk", nullptr, nullptr);
  ASSERT_NE(dc, nullptr);
  // Letter is 8.5 by 11 inches, or 850 by 1100 at 100 dpi; taking a quarter inch, 25 pixels, off
  // each side leaves HORZRES 800 at offset 25.
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 100);
  EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 800);
  EXPECT_EQ(GetDeviceCaps(dc, PHYSICALHEIGHT), 1100);
  EXPECT_EQ(GetDeviceCaps(dc, PHYSICALOFFSETX), 25);
  EXPECT_EQ(StartPage(dc), SP_ERROR);  // outside a document

  // The slashes in the title turn into underscores in the file name, as the check against Q3
  // report_.._x.pdf below shows, so no path separator reaches the name.
  DOCINFOW info{sizeof(DOCINFOW), u"Q3 report/../x", nullptr, nullptr, 0};
  ASSERT_GT(StartDocW(dc, &info), 0);
  EXPECT_EQ(StartDocW(dc, &info), SP_ERROR);
  ASSERT_GT(StartPage(dc), 0);
  fillRect(dc, 100, 200, 300, 250, RGB(200, 0, 0));
  ASSERT_GT(EndPage(dc), 0);
  // Drawing between pages lands on no page; the last loop checks that no image has a black
  // top-left pixel.
  fillRect(dc, 0, 0, 800, 1050, RGB(0, 0, 0));  // between pages: nowhere
  ASSERT_GT(StartPage(dc), 0);
  ASSERT_GT(EndPage(dc), 0);
  // Before EndDoc the folder holds one entry, the hidden file still being written, and no PDF
  // named by the title.
  EXPECT_EQ(files().size(), 1u);  // only the hidden file so far
  ASSERT_GT(EndDoc(dc), 0);
  EXPECT_TRUE(DeleteDC(dc));

  ASSERT_EQ(files(), std::vector<std::string>{"Q3 report_.._x.pdf"});
  PdfSummary pdf = summarisePdf(folder.read("Q3 report_.._x.pdf"));
  ASSERT_EQ(pdf.pageSizes.size(), 2u);
  // 612 by 792 points is Letter at 72 points an inch.
  EXPECT_EQ(pdf.pageSizes[0], std::make_pair(612.0, 792.0));
  ASSERT_GE(pdf.images.size(), 1u);
  const PdfImage& first = pdf.images[0];
  EXPECT_EQ(first.width, 800);
  EXPECT_EQ(first.height, 1050);
  // RGB(200, 0, 0) reads back as 0xC80000; the rectangle 100..300 by 200..250 covers x 100 to 299
  // and y 200 to 249, checked at its corners and just outside them.
  EXPECT_EQ(first.pixel(100, 200), 0xC80000);
  EXPECT_EQ(first.pixel(299, 249), 0xC80000);
  EXPECT_EQ(first.pixel(300, 249), 0xFFFFFF);
  EXPECT_EQ(first.pixel(99, 200), 0xFFFFFF);
  for (const PdfImage& image : pdf.images) EXPECT_NE(image.pixel(0, 0), 0x000000);
}

TEST_F(PrinterContexts, AbortedDocumentsLeaveNoFile) {
  for (bool byDelete : {false, true}) {
    // A null driver and the lower-case name desk still open printer Desk.
    HDC dc = CreateDCW(nullptr, u"desk", nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    DOCINFOW info{sizeof(DOCINFOW), u"Draft", nullptr, nullptr, 0};
    ASSERT_GT(StartDocW(dc, &info), 0);
    ASSERT_GT(StartPage(dc), 0);
    ASSERT_GT(EndPage(dc), 0);
    ASSERT_GT(StartPage(dc), 0);
    // One pass aborts the document first and the other only deletes the context; both must leave
    // the folder empty, and EndDoc after AbortDoc fails.
    if (!byDelete) {
      EXPECT_GT(AbortDoc(dc), 0);
      EXPECT_EQ(EndDoc(dc), SP_ERROR);
    }
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_TRUE(files().empty());
  }
}

TEST_F(PrinterContexts, NamesAreNotReusedAndMonochromePagesAreGrey) {
  DEVMODEW mode{};
  mode.dmFields = DM_COLOR;
  mode.dmColor = DMCOLOR_MONOCHROME;
  mode.dmPaperSize = DMPAPER_A4;
  for (int copy = 0; copy < 2; ++copy) {
    HDC dc = CreateDCW(u"WINSPOOL", u"Desk", nullptr, &mode);
    DOCINFOW info{sizeof(DOCINFOW), u"Memo", nullptr, nullptr, 0};
    ASSERT_GT(StartDocW(dc, &info), 0);
    ASSERT_GT(StartPage(dc), 0);
    fillRect(dc, 0, 0, 10, 10, RGB(255, 0, 0));
    ASSERT_GT(EndDoc(dc), 0);  // the open page is printed
    DeleteDC(dc);
  }
  // The second document with the same title is named Memo (2) instead of replacing the first, and
  // the sorted list puts it first.
  EXPECT_EQ(files(), (std::vector<std::string>{"Memo (2).pdf", "Memo.pdf"}));
  PdfSummary pdf = summarisePdf(folder.read("Memo.pdf"));
  ASSERT_EQ(pdf.pageSizes.size(), 1u);
  // About 595.4 points is the A4 width asked for in the mode.
  EXPECT_NEAR(pdf.pageSizes[0].first, 595.4, 0.1);
  ASSERT_FALSE(pdf.images.empty());
  long grey = pdf.images[0].pixel(0, 0);
  // Pure red printed in monochrome must read back as grey, 0x4C in each channel.
  EXPECT_EQ(grey, 0x4C4C4C);
}

TEST_F(PrinterContexts, UnknownPrintersAndDriversAreRefused) {
  EXPECT_EQ(CreateDCW(u"winspool", u"Nobody", nullptr, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PRINTER_NAME);
  // A known printer under an unknown driver name is refused too; a memory context is no printer,
  // so StartPage fails with ERROR_INVALID_HANDLE.
  EXPECT_EQ(CreateDCW(u"pscript", u"Desk", nullptr, nullptr), nullptr);
  Canvas32 memory(2, 2);
  EXPECT_EQ(StartPage(memory.dc()), SP_ERROR);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

// At 1200 dots per inch the raster of a Letter page would pass the bitmap
// limit: it is kept at 600, drawing still counts in printer pixels, and the
// page still fills the paper. Inverting a stored pixel's square changes it
// once, not once for each of its printer pixels.
TEST_F(PrinterContexts, PagesAtHighResolutionPrintWhatIsDrawn) {
  setenv("IXO_PRINTERS", ("Fine@1200=" + folder.path()).c_str(), 1);
  HDC dc = CreateDCW(u"winspool", u"Fine", nullptr, nullptr);
  ASSERT_NE(dc, nullptr);
  // 9600 is the 8 inches of printable width at 1200 dpi.
  EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 9600);
  DOCINFOW info{sizeof(DOCINFOW), u"Fine", nullptr, nullptr, 0};
  ASSERT_GT(StartDocW(dc, &info), 0);
  ASSERT_GT(StartPage(dc), 0);
  EXPECT_EQ(StartPage(dc), SP_ERROR);  // one page at a time
  // In printer pixels this is x 1200..2400 and y 2400..3000; at half scale it becomes stored
  // pixels 600..1199 by 1200..1499.
  fillRect(dc, 1200, 2400, 2400, 3000, RGB(200, 0, 0));
  // The 2 by 2 printer square is one stored pixel, which turns from white to black; the checks at
  // (0, 0) and (1, 0) show it changed only once.
  PatBlt(dc, 0, 0, 2, 2, DSTINVERT);
  ASSERT_GT(EndDoc(dc), 0);
  DeleteDC(dc);

  PdfSummary pdf = summarisePdf(folder.read("Fine.pdf"));
  ASSERT_EQ(pdf.pageSizes.size(), 1u);
  EXPECT_EQ(pdf.pageSizes[0], std::make_pair(612.0, 792.0));
  // The raster covers the printable area, a quarter inch in from each side.
  ASSERT_EQ(pdf.placements.size(), 1u);
  // 576 by 756 points is 8 by 10.5 inches; 18 points is the quarter-inch margin, and 774 is 792
  // minus 18, the top edge measured from the bottom.
  EXPECT_EQ(pdf.placements[0], (std::array<double, 4>{576, -756, 18, 774}));
  ASSERT_EQ(pdf.images.size(), 1u);
  const PdfImage& page = pdf.images[0];
  // 4800 by 6300 is the 9600 by 12600 printable area halved, stored at 600 dpi.
  EXPECT_EQ(page.width, 4800);
  EXPECT_EQ(page.height, 6300);
  EXPECT_EQ(page.pixel(600, 1200), 0xC80000);
  EXPECT_EQ(page.pixel(1199, 1499), 0xC80000);
  EXPECT_EQ(page.pixel(1200, 1499), 0xFFFFFF);
  EXPECT_EQ(page.pixel(600, 1500), 0xFFFFFF);
  EXPECT_EQ(page.pixel(599, 1200), 0xFFFFFF);
  EXPECT_EQ(page.pixel(0, 0), 0x000000);
  EXPECT_EQ(page.pixel(1, 0), 0xFFFFFF);
}

}  // namespace
