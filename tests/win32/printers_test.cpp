/*
 * Checks the printer list parsed from IXO_PRINTERS and the spooler calls built on it:
 * EnumPrintersW, OpenPrinterW, DocumentPropertiesW, ClosePrinter and the page geometry. Each entry
 * reads Name[@dpi]=folder, where the dpi is one value or XxY. PrinterSettingScope sets the
 * variable for one test and unsets it afterwards.
 */
#include "win32/printers.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "win32/errors.h"
#include "win32/service_seams.h"

namespace {

// Sets IXO_PRINTERS for one test.
class PrinterSettingScope {
 public:
  explicit PrinterSettingScope(const char* value) { setenv("IXO_PRINTERS", value, 1); }
  ~PrinterSettingScope() { unsetenv("IXO_PRINTERS"); }
};

TEST(PrinterSettings, EntriesThatBreakARuleAreSkipped) {
  auto printers = win32::parsePrinterSettings(
      "Office=/srv/out;Fine@600x1200=/tmp;Draft@150=/tmp;"
      "noFolder;relative=out;bad@dpi=/tmp;low@71=/tmp;a,b=/tmp;=/tmp;office=/other;"
      "Cr\xC3\xA8me=/tmp;broken\xC3=/tmp;ThirtyTwoCharactersLongNameXXXXX=/tmp");
  // Four of the thirteen entries survive; the rest lack '=', give a relative folder, a non-numeric
  // dpi or a dpi of 71, have a comma or nothing as the name, repeat a name ignoring case, hold
  // bytes that are not valid UTF-8, or have a 32-character name.
  ASSERT_EQ(printers.size(), 4u);
  EXPECT_EQ(printers[0].name, u"Office");
  EXPECT_EQ(printers[0].folder, "/srv/out");
  // With no @ the resolution is 300, and @150 sets both directions to 150.
  EXPECT_EQ(printers[0].dpiX, 300);
  EXPECT_EQ(printers[1].dpiX, 600);
  EXPECT_EQ(printers[1].dpiY, 1200);
  EXPECT_EQ(printers[2].dpiY, 150);
  EXPECT_EQ(printers[3].name, u"Cr\u00e8me");
  EXPECT_NE(win32::findPrinterSetting(printers, u"OFFICE"), nullptr);
  EXPECT_EQ(win32::findPrinterSetting(printers, u"Offic"), nullptr);
}

TEST(Printers, EnumerationAsksForItsSizeAndListsLocalPrintersOnly) {
  PrinterSettingScope setting("First=/tmp;Second=/tmp");
  DWORD needed = 0, returned = 7;
  EXPECT_FALSE(EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 4, nullptr, 0, &needed, &returned));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  // Records come first and the names follow in the same buffer: 12 bytes for u"First" and 14 for
  // u"Second", each counting its NUL.
  EXPECT_EQ(needed, 2 * sizeof(PRINTER_INFO_4W) + sizeof(u"First") + sizeof(u"Second"));
  std::vector<uint8_t> buffer(needed);
  ASSERT_TRUE(EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 4, buffer.data(), needed, &needed, &returned));
  ASSERT_EQ(returned, 2u);
  auto* records = reinterpret_cast<PRINTER_INFO_4W*>(buffer.data());
  EXPECT_EQ(std::u16string(records[0].pPrinterName), u"First");
  EXPECT_EQ(std::u16string(records[1].pPrinterName), u"Second");

  EXPECT_TRUE(EnumPrintersW(PRINTER_ENUM_CONNECTIONS, nullptr, 4, nullptr, 0, &needed, &returned));
  EXPECT_EQ(needed, 0u);
  EXPECT_EQ(returned, 0u);
  // Level 2 is refused even though local printers exist.
  EXPECT_FALSE(EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &returned));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_LEVEL);
}

TEST(Printers, DeviceModesTakeOnlyAnnouncedValuesThePrinterKnows) {
  PrinterSettingScope setting("Office@600x1200=/tmp");
  HANDLE printer = nullptr;
  EXPECT_FALSE(OpenPrinterW(const_cast<LPWSTR>(u"Nobody"), &printer, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PRINTER_NAME);
  // The name matches ignoring case, yet the device mode below carries it as configured.
  ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"office"), &printer, nullptr));
  // Without an output buffer DocumentPropertiesW answers with the size the caller must provide.
  EXPECT_EQ(DocumentPropertiesW(nullptr, printer, nullptr, nullptr, nullptr, 0), LONG{sizeof(DEVMODEW)});

  DEVMODEW mode{};
  ASSERT_EQ(DocumentPropertiesW(nullptr, printer, nullptr, &mode, nullptr, DM_OUT_BUFFER), IDOK);
  EXPECT_EQ(std::u16string(mode.dmDeviceName), u"Office");
  EXPECT_EQ(mode.dmFields & DM_DUPLEX, 0u);
  EXPECT_EQ(mode.dmPaperSize, DMPAPER_LETTER);
  EXPECT_EQ(mode.dmYResolution, 1200);

  struct Case {
    const char* what;
    DWORD fields;
    int16_t paper;
    int16_t colour;
    int16_t expectedPaper;
    int16_t expectedColour;
  };
  // A value is taken only when its bit in dmFields announces it and the printer knows it;
  // otherwise the default Letter and colour stay.
  const Case cases[] = {
      {"announced A4 and monochrome", DM_PAPERSIZE | DM_COLOR, DMPAPER_A4, DMCOLOR_MONOCHROME, DMPAPER_A4,
       DMCOLOR_MONOCHROME},
      {"values not announced", 0, DMPAPER_A4, DMCOLOR_MONOCHROME, DMPAPER_LETTER, DMCOLOR_COLOR},
      {"unknown values", DM_PAPERSIZE | DM_COLOR, 77, 9, DMPAPER_LETTER, DMCOLOR_COLOR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DEVMODEW in{};
    in.dmFields = c.fields;
    in.dmPaperSize = c.paper;
    in.dmColor = c.colour;
    DEVMODEW out{};
    ASSERT_EQ(DocumentPropertiesW(nullptr, printer, nullptr, &out, &in, DM_IN_BUFFER | DM_OUT_BUFFER), IDOK);
    EXPECT_EQ(out.dmPaperSize, c.expectedPaper);
    EXPECT_EQ(out.dmColor, c.expectedColour);
  }
  win32::serviceSeams().printerDriverFails = true;
  EXPECT_EQ(DocumentPropertiesW(nullptr, printer, nullptr, nullptr, nullptr, 0), -1);
  win32::serviceSeams().printerDriverFails = false;
  EXPECT_TRUE(ClosePrinter(printer));
  // After ClosePrinter the handle is no longer accepted.
  EXPECT_EQ(DocumentPropertiesW(nullptr, printer, nullptr, nullptr, nullptr, 0), -1);
}

TEST(Printers, PagesFollowThePaperAndTheResolution) {
  win32::PrinterSetting printer{u"P", "/tmp", 600, 1200};
  DEVMODEW a4 = win32::defaultDeviceMode(printer);
  a4.dmPaperSize = DMPAPER_A4;
  win32::PageGeometry letter = win32::pageGeometry(printer, nullptr);
  win32::PageGeometry metric = win32::pageGeometry(printer, &a4);
  // Letter is 8.5 by 11 inches: 8.5 × 600 = 5100 and 11 × 1200 = 13200; each offset is a quarter
  // inch, 150 and 300, and the printable height loses two vertical offsets.
  EXPECT_EQ(letter.physicalWidth, 5100);
  EXPECT_EQ(letter.physicalHeight, 13200);
  EXPECT_EQ(letter.offsetX, 150);
  EXPECT_EQ(letter.offsetY, 300);
  EXPECT_EQ(letter.printableHeight, 13200 - 600);
  // A4 is 210 by 297 mm: 210 / 25.4 × 600 ≈ 4960.6 and 297 / 25.4 × 1200 ≈ 14031.5, rounded to
  // 4961 and 14032.
  EXPECT_EQ(metric.physicalWidth, 4961);
  EXPECT_EQ(metric.physicalHeight, 14032);
}

}  // namespace
