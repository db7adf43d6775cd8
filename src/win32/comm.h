// Serial ports of the stand-in. CreateFileW opens "COM<n>" (with or without
// a final ":", any case) as the terminal device named by the setting
// IXO_COM<n>, read at each open, else /dev/ttyS<n-1>. The device is opened
// read-write, non-blocking, close-on-exec, never as controlling terminal,
// and exclusively: TIOCEXCL keeps other processes out and a second open in
// this process fails with ERROR_ACCESS_DENIED, as a busy port does on Win32.
// The terminal is put into raw mode at once.
//
// The DCB maps onto termios: baud rate (the rates Linux names), byte size
// 5-8, parity (mark and space through CMSPAR), one or two stop bits (one and
// a half is two), CTS flow or RTS hand-shaking as CRTSCTS, fOutX and fInX as
// IXON and IXOFF with the DCB's XON and XOFF characters. DTR and RTS enabled
// or disabled are raised or dropped where the device has modem lines; a
// pseudo-terminal has none, which is not an error. GetCommState answers the
// DCB last set (at first one read from the terminal's settings); DSR flow,
// DSR sensitivity and the other fields Linux cannot apply are kept only.
//
// Time-outs: a ReadFile waits at most ReadTotalTimeoutConstant plus
// ReadTotalTimeoutMultiplier times the count for the first byte and answers
// what has arrived by then, 0 bytes after a time-out (success); the interval
// time-out is not used. A WriteFile writes what fits within
// WriteTotalTimeoutConstant plus the multiplier times the count and answers
// the count written. Unlike Win32, total time-outs of 0 never wait without
// limit: the call answers at once with what there is (or what fits).
// FlushFileBuffers waits until the output has been sent (tcdrain); PurgeComm
// discards queued input or output (tcflush).
#pragma once
#include <cstddef>
#include <mutex>

#include "win32/files.h"
#include "win32/types.h"

constexpr BYTE NOPARITY = 0;
constexpr BYTE ODDPARITY = 1;
constexpr BYTE EVENPARITY = 2;
constexpr BYTE MARKPARITY = 3;
constexpr BYTE SPACEPARITY = 4;

constexpr BYTE ONESTOPBIT = 0;
constexpr BYTE ONE5STOPBITS = 1;
constexpr BYTE TWOSTOPBITS = 2;

constexpr DWORD DTR_CONTROL_DISABLE = 0;
constexpr DWORD DTR_CONTROL_ENABLE = 1;
constexpr DWORD DTR_CONTROL_HANDSHAKE = 2;

constexpr DWORD RTS_CONTROL_DISABLE = 0;
constexpr DWORD RTS_CONTROL_ENABLE = 1;
constexpr DWORD RTS_CONTROL_HANDSHAKE = 2;
constexpr DWORD RTS_CONTROL_TOGGLE = 3;

constexpr DWORD PURGE_TXABORT = 0x1;
constexpr DWORD PURGE_RXABORT = 0x2;
constexpr DWORD PURGE_TXCLEAR = 0x4;
constexpr DWORD PURGE_RXCLEAR = 0x8;

// A port's settings, laid out as Win32 lays it out: the flags share one
// 32-bit word at offset 8, from bit 0 up.
struct DCB {
  DWORD DCBlength;
  DWORD BaudRate;
  DWORD fBinary : 1;
  DWORD fParity : 1;
  DWORD fOutxCtsFlow : 1;
  DWORD fOutxDsrFlow : 1;
  DWORD fDtrControl : 2;
  DWORD fDsrSensitivity : 1;
  DWORD fTXContinueOnXoff : 1;
  DWORD fOutX : 1;
  DWORD fInX : 1;
  DWORD fErrorChar : 1;
  DWORD fNull : 1;
  DWORD fRtsControl : 2;
  DWORD fAbortOnError : 1;
  DWORD fDummy2 : 17;
  WORD wReserved;
  WORD XonLim;
  WORD XoffLim;
  BYTE ByteSize;
  BYTE Parity;
  BYTE StopBits;
  char XonChar;
  char XoffChar;
  char ErrorChar;
  char EofChar;
  char EvtChar;
  WORD wReserved1;
};
static_assert(sizeof(DCB) == 28, "DCBlength is 28");
static_assert(offsetof(DCB, wReserved) == 12, "the flags are one 32-bit word at offset 8");

// All in milliseconds.
struct COMMTIMEOUTS {
  DWORD ReadIntervalTimeout;
  DWORD ReadTotalTimeoutMultiplier;
  DWORD ReadTotalTimeoutConstant;
  DWORD WriteTotalTimeoutMultiplier;
  DWORD WriteTotalTimeoutConstant;
};

BOOL GetCommState(HANDLE file, DCB* dcb);
// Checks every field first: an unnamed baud rate, a byte size outside 5-8,
// an unknown parity or stop-bits code fails with ERROR_INVALID_PARAMETER and
// changes nothing.
BOOL SetCommState(HANDLE file, DCB* dcb);
BOOL GetCommTimeouts(HANDLE file, COMMTIMEOUTS* timeouts);
BOOL SetCommTimeouts(HANDLE file, COMMTIMEOUTS* timeouts);
// Flags other than the four PURGE_ values fail with ERROR_INVALID_PARAMETER.
BOOL PurgeComm(HANDLE file, DWORD flags);

namespace win32 {

// An open serial device: a file handle whose reads and writes follow the
// port's time-outs. The settings are guarded by the object's own lock.
class CommObject : public FileObject {
 public:
  CommObject(int fd, DWORD access, bool inheritable, const DCB& settings);

  DCB settings();
  void setSettings(const DCB& dcb);
  COMMTIMEOUTS timeouts();
  void setTimeouts(const COMMTIMEOUTS& next);

 private:
  std::mutex lock_;
  DCB settings_;
  COMMTIMEOUTS timeouts_{};
};

// True for "COM<n>" and "COM<n>:" with n from 1 to 255, in any case.
bool isCommDeviceName(LPCWSTR path);
// CreateFileW for a port name: only OPEN_EXISTING opens a port.
HANDLE openCommDevice(LPCWSTR path, DWORD access, SECURITY_ATTRIBUTES* security, DWORD disposition);
// ReadFile, WriteFile and FlushFileBuffers on an open port, after the file
// layer has checked the handle, the arguments and the access.
BOOL readComm(CommObject& port, void* buffer, DWORD count, DWORD* read);
BOOL writeComm(CommObject& port, const void* buffer, DWORD count, DWORD* written);
BOOL flushComm(CommObject& port);

}  // namespace win32
