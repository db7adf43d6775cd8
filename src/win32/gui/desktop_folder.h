// The desktop folder: how processes of one user find each other's top-level
// windows and post messages to them. A process that publishes its windows
// listens on a socket "w<pid>" in the folder; another process asks each
// socket there for a top-level window by class and title, and gets a handle
// of its own for what it found (kind remoteWindow), through which it posts.
//
// The folder is private to its user: it is made with mode 0700, and one
// that is a link, belongs to another user or lets anyone else in is not
// used at all. A listener answers only a peer of the same user (the
// socket's peer credentials). Requests come from outside the process, so
// each is checked whole before use: its size against the texts it
// announces, the window (a top-level window of this process) and the
// message, which must be one whose parameters are plain numbers (WM_NULL,
// WM_CLOSE, WM_QUIT): nothing posted this way is ever read as an address.
//
// One request a connection, answered with one 32-bit value; a peer that
// does not send or read within a second is dropped.
#pragma once
#include <string>

#include "win32/gui/gui_types.h"

namespace win32::gui {

// IXO_DESKTOP when set, else $XDG_RUNTIME_DIR/ixo-desktop, else the shared
// name ${TMPDIR:-/tmp}/ixo-desktop-<uid>, unless something that is not a
// private folder of this user's already holds that name (anyone may make
// it first): then the private folder below.
std::string desktopFolderPath();
// <home>/.ixo-desktop-<host name> ($HOME, else the account's home; the
// host named, as one home may serve several machines); empty without a
// home.
std::string privateDesktopFolderPath();
// Whether the folder is a directory of this user's own closed to everyone
// else; with create, one that is missing is made (mode 0700) first. A
// search never makes the folder, publishing does.
bool openDesktopFolder(const std::string& path, bool create);

// Starts answering other processes about this process's top-level windows
// (once; later calls answer at once). False when the folder cannot be used
// or the socket cannot be made, said once on standard error.
bool publishDesktopWindows();
// Stops answering: the socket and its file go, the listener ends.
void unpublishDesktopWindows();

// Another process's top-level window of the class and title (each compared
// without case; null matches any), as a handle of this process; null when
// no other process has one. The same remote window always gets the same
// handle.
HWND findRemoteWindow(LPCWSTR className, LPCWSTR title);
// Whether the handle names another process's window.
bool isRemoteWindow(HWND window);
// Posts to another process's window; FALSE with ERROR_INVALID_WINDOW_HANDLE
// when that process does not answer or has no such window, and with
// ERROR_ACCESS_DENIED for a message that carries more than numbers.
BOOL postToRemoteWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace win32::gui
