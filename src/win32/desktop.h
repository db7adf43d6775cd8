// Desktop services of the stand-in: finding a top-level window, window
// texts, the files of a drag-and-drop and the work area.
//
// Windows are those of the window system (gui/windows.h), and besides them
// the fake windows that tests make through the seams below; any other
// window handle is "no such window" (ERROR_INVALID_WINDOW_HANDLE). Drops
// are the fakes of the seams and global memory blocks holding a DROPFILES
// list (as the clipboard's CF_HDROP); every other drop handle is invalid
// (ERROR_INVALID_HANDLE). A block's list is outside input: it is read only
// within the block, a list without its end ends at the block's end. The work area is the window system's back-end's.
#pragma once
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "win32/types.h"

struct POINT {
  LONG x;
  LONG y;
};

struct RECT {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
};

using HDROP = void*;

// The head of a file list in a global memory block (a drop handed over by
// the clipboard): the names start pFiles bytes into the block, each ends
// with a 0, and an empty name ends the list; fWide says they are UTF-16
// rather than narrow (UTF-8) text.
struct DROPFILES {
  DWORD pFiles;
  POINT pt;
  BOOL fNC;
  BOOL fWide;
};
static_assert(sizeof(DROPFILES) == 20);

constexpr UINT SPI_GETWORKAREA = 0x0030;

// The first window whose class and title match, both without regard to the
// case of ASCII letters; a null class or title matches any: this process's
// windows first, then the fake ones, then those that other processes
// publish in the desktop folder (gui/desktop_folder.h). Null when none
// matches (the last error is left alone).
HWND FindWindowW(LPCWSTR className, LPCWSTR windowName);
// The length of the window's text in units; 0 with
// ERROR_INVALID_WINDOW_HANDLE for no such window.
int GetWindowTextLengthW(HWND window);
// Copies at most size - 1 units of the text and a NUL; answers the units
// copied. 0 with ERROR_INVALID_WINDOW_HANDLE for no such window.
int GetWindowTextW(HWND window, LPWSTR buffer, int size);
// A null text is the empty text.
BOOL SetWindowTextW(HWND window, LPCWSTR text);

// Where the files were dropped, in the window's client coordinates.
BOOL DragQueryPoint(HDROP drop, POINT* point);
// Frees the drop (a fake, or a global memory block); its handle is stale
// afterwards.
void DragFinish(HDROP drop);
// Index 0xFFFFFFFF: the number of files. Otherwise, without a buffer, the
// length of that file's name in units (no NUL); with one, copies at most
// size - 1 units and a NUL and answers the units copied. 0 for an index
// out of range; 0 with ERROR_INVALID_HANDLE for an invalid drop.
UINT DragQueryFileW(HDROP drop, UINT index, LPWSTR buffer, UINT size);
// The same in UTF-8 bytes.
UINT DragQueryFileA(HDROP drop, UINT index, LPSTR buffer, UINT size);

// SPI_GETWORKAREA fills the RECT that data points to; every other action
// fails with ERROR_INVALID_PARAMETER.
BOOL SystemParametersInfoW(UINT action, UINT parameter, LPVOID data, UINT winIni);

namespace win32 {

struct TestWindow {
  std::u16string className;
  std::u16string title;
  // What GetWindowTextLengthW answers; -1 means the title's true length.
  // Win32 may report more than the text holds, never less.
  int reportedLength = -1;
};

struct TestDrop {
  POINT point;
  std::vector<std::u16string> files;
};

// Fake windows and drops for tests; production code never makes any.
struct DesktopSeams {
  std::mutex lock;
  uintptr_t lastHandle = 0;
  std::map<uintptr_t, TestWindow> windows;
  std::map<uintptr_t, TestDrop> drops;
};

DesktopSeams& desktopSeams();
HWND addTestWindow(const TestWindow& window);
HDROP addTestDrop(const TestDrop& drop);
// Removes every fake window and drop.
void clearTestDesktop();

}  // namespace win32
