#include "entry/entries.h"
#include "entry/exports.h"
#include "entry/native_table.h"
#include "gui/desktop/gui_host.h"
#include "gui/desktop/splash_screen.h"
#include "gui/images/png_file.h"
#include "platform/host.h"
#include "platform/statics.h"
#include "platform/string.h"
#include "platform/thread.h"
#include "vm/base/word_orders.h"
#include "vm/start/program_entry.h"
#include "vm/start/program_run.h"
#include "win32/gui/x11_backend.h"
#include "win32/gui/x11_clipboard_data.h"
#include "win32/win32.h"

int IxoMain(HINSTANCE instance, HINSTANCE previous, const char* commandLine, int showCommand,
            HMODULE resourceModule, HMODULE mainModule) {
  // The process-wide objects are built before main; this call also links
  // their table into the deliverable (running it again changes nothing).
  ixo::buildStatics();
  // Windows go to the X server when DISPLAY names one.
  win32::gui::registerDisplayBackend(win32::gui::makeX11Backend);
  // The X clipboard's image/png goes through the machine's own PNG code.
  static const win32::gui::PngConversions png{ixo::pngFromPackedDib, ixo::packedDibFromPng};
  win32::gui::setPngConversions(png);
  // Both builds' host runs the window system's message loop. The host
  // lives as long as the process and is never freed.
  ixo::SystemHost* host = new ixo::GuiSystemHost;
  ixo::systemHost = host;
  ixo::setWordOrderFlags();
  installNativeTable();
  host->hostText.reset(0);
  host->hostText.appendWide(u"Preloaded Qel VM", -1);
  // Null counts as the empty command line. The host keeps its own copy.
  auto* line = new ixo::String(commandLine, -1, true);
  host->init(instance, previous, line->wideView(), showCommand, resourceModule, mainModule, 0);
  // The splash screen shows before anything else starts.
  ixo::splashScreenStart(mainModule, instance);
  ixo::defaultThreadAttributes.priority = 0;
  ixo::defaultThreadAttributes.stackSize = 20;
  // The display's colour test arrives with the windowing work.
  // Only the thread layer is started here; the main loop runs later.
  host->start(nullptr, nullptr, true);
  int result = ixo::runProgram();
  host->closeAllWindows();
  line->dropRef();
  return result;
}

int IxoMainW(HINSTANCE instance, HINSTANCE previous, const WCHAR* commandLine, int showCommand,
             HMODULE resourceModule, HMODULE mainModule) {
  ixo::Utf8Text line(commandLine, -1);
  return IxoMain(instance, previous, line.bytes(), showCommand, resourceModule, mainModule);
}

int IxoProgramEntry() {
#if IXO_CONSOLE
  return consoleMain();
#else
  WinMain(GetModuleHandleW(nullptr), nullptr, GetCommandLineA(), SW_SHOWDEFAULT);
#endif
}
