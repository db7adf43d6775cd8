/*
 * Checks PrintDlgW, whose printers come from IXO_PRINTERS and whose answer, a printer name, comes
 * from IXO_PRINT_DIALOG. DialogScope sets both for one test and unsets both afterwards; a null
 * answer leaves the dialog's variable unset.
 */
#include "win32/print_dialog.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <string>

#include "win32/errors.h"
#include "win32/global_memory.h"

namespace {

// Sets the printers and the dialog's answer for one test.
class DialogScope {
 public:
  DialogScope(const char* printers, const char* answer) {
    setenv("IXO_PRINTERS", printers, 1);
    if (answer != nullptr) setenv("IXO_PRINT_DIALOG", answer, 1);
  }
  ~DialogScope() {
    unsetenv("IXO_PRINTERS");
    unsetenv("IXO_PRINT_DIALOG");
  }
};

// Sets lStructSize because PrintDlgW refuses a structure with any other size, as the 66 below
// shows.
PRINTDLGW emptyDialog() {
  PRINTDLGW dialog{};
  dialog.lStructSize = sizeof dialog;
  return dialog;
}

// DEVNAMES offsets count UTF-16 units from the start of the block, not bytes.
std::u16string textAt(const uint8_t* block, WORD offset) {
  return std::u16string(reinterpret_cast<const char16_t*>(block) + offset);
}

TEST(PrintDialog, CancelledWhenTheAnswerNamesNoPrinter) {
  // Unset, empty and unmatched answers all cancel, leaving both handles null.
  for (const char* answer : {static_cast<const char*>(nullptr), "", "Nobody"}) {
    DialogScope scope("Office=/tmp", answer);
    PRINTDLGW dialog = emptyDialog();
    EXPECT_FALSE(PrintDlgW(&dialog)) << (answer != nullptr ? answer : "unset");
    EXPECT_EQ(dialog.hDevNames, nullptr);
    EXPECT_EQ(dialog.hDevMode, nullptr);
  }
  PRINTDLGW wrong = emptyDialog();
  wrong.lStructSize = 66;
  DialogScope scope("Office=/tmp", "Office");
  EXPECT_FALSE(PrintDlgW(&wrong));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(PrintDialog, ConfirmedChoiceGivesNamesAndTheDefaultDeviceMode) {
  // The lower-case answer "archive" picks Archive, so the choice ignores case.
  DialogScope scope("Office=/tmp;Archive@600=/tmp", "archive");
  PRINTDLGW dialog = emptyDialog();
  dialog.hDevNames = GlobalAlloc(GHND, 8);
  HGLOBAL old = dialog.hDevNames;
  ASSERT_TRUE(PrintDlgW(&dialog));
  EXPECT_NE(dialog.hDevNames, old);
  EXPECT_EQ(GlobalSize(old), 0u) << "the block passed in is freed";

  auto* names = static_cast<const uint8_t*>(GlobalLock(dialog.hDevNames));
  ASSERT_NE(names, nullptr);
  DEVNAMES header;
  std::memcpy(&header, names, sizeof header);
  EXPECT_EQ(textAt(names, header.wDriverOffset), u"winspool");
  EXPECT_EQ(textAt(names, header.wDeviceOffset), u"Archive");
  EXPECT_EQ(textAt(names, header.wOutputOffset), u"");
  // The block is the 8-byte header followed by both names with their NULs, then an empty output
  // name of one 2-byte NUL.
  EXPECT_EQ(GlobalSize(dialog.hDevNames), sizeof(DEVNAMES) + sizeof(u"winspool") + sizeof(u"Archive") + 2);

  auto* mode = static_cast<const DEVMODEW*>(GlobalLock(dialog.hDevMode));
  ASSERT_NE(mode, nullptr);
  EXPECT_EQ(std::u16string(mode->dmDeviceName), u"Archive");
  // The @600 in the setting becomes the print quality of the default device mode.
  EXPECT_EQ(mode->dmPrintQuality, 600);
  GlobalFree(dialog.hDevNames);
  GlobalFree(dialog.hDevMode);
}

}  // namespace
