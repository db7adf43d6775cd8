// Message queues of the window system: one per thread, made at the thread's
// first window call (creating a window, posting to itself, reading
// messages) and freed, with the windows the thread still owns, when the
// thread ends.
//
// GetMessageW and PeekMessageW first run the messages that other threads
// sent to this thread, then take, in this order: posted messages (FIFO),
// input messages (FIFO; a mouse move replaces a mouse move to the same
// window still at the tail of the input), WM_QUIT after PostQuitMessage,
// one WM_PAINT for a visible window of the thread with an update area (the
// message stays available until the area is validated), and WM_TIMER for a
// due timer. A window filter takes the messages of that window;
// HWND_MESSAGE_FILTER_THREAD takes only those with no window. A range filter
// of 0, 0 takes every message; WM_QUIT passes every range filter.
//
// SendMessageW to a window of the calling thread calls its procedure at
// once. To a window of another thread it queues the message for the owner
// and waits until the owner has run it; while it waits it runs the messages
// other threads send to the waiting thread, so two threads that send to each
// other do not dead-lock. A send to a thread that ends, or to a window
// destroyed before it runs, answers 0.
#pragma once
#include "win32/gui/gui_types.h"

// ---- Message numbers ----
constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_MOVE = 0x0003;
constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_ACTIVATE = 0x0006;
constexpr UINT WM_SETFOCUS = 0x0007;
constexpr UINT WM_KILLFOCUS = 0x0008;
constexpr UINT WM_ENABLE = 0x000A;
constexpr UINT WM_SETTEXT = 0x000C;
constexpr UINT WM_GETTEXT = 0x000D;
constexpr UINT WM_GETTEXTLENGTH = 0x000E;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_ERASEBKGND = 0x0014;
constexpr UINT WM_SHOWWINDOW = 0x0018;
constexpr UINT WM_ACTIVATEAPP = 0x001C;
constexpr UINT WM_SETCURSOR = 0x0020;
constexpr UINT WM_SETFONT = 0x0030;
constexpr UINT WM_GETFONT = 0x0031;
constexpr UINT WM_NCCREATE = 0x0081;
constexpr UINT WM_NCDESTROY = 0x0082;
constexpr UINT WM_KEYFIRST = 0x0100;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_CHAR = 0x0102;
constexpr UINT WM_DEADCHAR = 0x0103;
constexpr UINT WM_SYSKEYDOWN = 0x0104;
constexpr UINT WM_SYSKEYUP = 0x0105;
constexpr UINT WM_SYSCHAR = 0x0106;
constexpr UINT WM_UNICHAR = 0x0109;
constexpr UINT WM_KEYLAST = 0x0109;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_SYSCOMMAND = 0x0112;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_MOUSEFIRST = 0x0200;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
constexpr UINT WM_RBUTTONDOWN = 0x0204;
constexpr UINT WM_RBUTTONUP = 0x0205;
constexpr UINT WM_RBUTTONDBLCLK = 0x0206;
constexpr UINT WM_MBUTTONDOWN = 0x0207;
constexpr UINT WM_MBUTTONUP = 0x0208;
constexpr UINT WM_MBUTTONDBLCLK = 0x0209;
constexpr UINT WM_MOUSEWHEEL = 0x020A;
constexpr UINT WM_MOUSELAST = 0x020D;
constexpr UINT WM_ENTERSIZEMOVE = 0x0231;
constexpr UINT WM_EXITSIZEMOVE = 0x0232;
constexpr UINT WM_DROPFILES = 0x0233;
constexpr UINT WM_IME_CHAR = 0x0286;
constexpr UINT WM_HOTKEY = 0x0312;
constexpr UINT WM_USER = 0x0400;

// Answers 0 for WM_QUIT, -1 for a window filter that names no window of the
// thread (ERROR_INVALID_WINDOW_HANDLE) or a null message, otherwise 1.
// Waits until a message passes the filters.
BOOL GetMessageW(MSG* message, HWND window, UINT first, UINT last);
// As GetMessageW without waiting: FALSE when nothing passes the filters.
// PM_REMOVE takes the message out of the queue; WM_PAINT is never taken out
// (validating the update area ends it).
BOOL PeekMessageW(MSG* message, HWND window, UINT first, UINT last, UINT remove);
// Posts WM_CHAR (WM_SYSCHAR after WM_SYSKEYDOWN) for a key-down that makes
// a character with the thread's key state (the layout in window_system.h:
// characterForKey); posted messages come before input, so the character
// is the next message after its key-down. TRUE when it posted one.
BOOL TranslateMessage(const MSG* message);
// Calls the procedure of the message's window; the window must belong to
// the calling thread. A WM_TIMER message whose lParam is a timer procedure
// calls that procedure only when the thread has that timer with that
// procedure, so a forged lParam calls nothing.
LRESULT DispatchMessageW(const MSG* message);

// From any thread. A null window posts to the calling thread. A queue holds
// at most 10000 posted messages; more fail with ERROR_NOT_ENOUGH_QUOTA.
BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// FALSE with ERROR_INVALID_THREAD_ID when the thread has no queue.
BOOL PostThreadMessageW(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);
LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// As SendMessageW, but a message for another thread's window is queued for
// its owner without waiting (answers TRUE at once).
BOOL SendNotifyMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Whether the calling thread is running a message another thread sent.
BOOL InSendMessage();

// Timers of the calling thread's windows (or of the thread when window is
// null; then id is ignored and a new id answered). A due timer makes one
// WM_TIMER at a time, with lParam = the procedure when one was given.
UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC procedure);
BOOL KillTimer(HWND window, UINT_PTR id);
