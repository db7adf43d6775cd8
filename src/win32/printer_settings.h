// The PDF printers of the setting IXO_PRINTERS: entries separated by ";",
// each NAME=FOLDER, where the name may end in @DPI or @XDPIxYDPI (72 to
// 1200 dots per inch, 300 by default) and the folder, an absolute path,
// receives the printer's documents. The first printer is the default one.
// A name is 1 to 31 characters without ",", ";", "=" or control
// characters (the printer list joins names with ","); an entry that breaks
// a rule, or repeats an earlier name, is skipped.
//
// Parsing only: no state, so the system library winspool.drv compiles
// this file as well.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace win32 {

struct PrinterSetting {
  std::u16string name;
  std::string folder;
  int dpiX = 300;
  int dpiY = 300;
};

constexpr int minPrinterDpi = 72;
constexpr int maxPrinterDpi = 1200;
constexpr size_t maxPrinterNameLength = 31;

std::vector<PrinterSetting> parsePrinterSettings(std::string_view text);

// The entry whose name equals the given one (ASCII letters compared
// without case), or null.
const PrinterSetting* findPrinterSetting(const std::vector<PrinterSetting>& printers, std::u16string_view name);

}  // namespace win32
