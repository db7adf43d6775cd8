/*
 * Opens a serial device, sets its time-outs, line settings and flow control through the DCB, and
 * moves bytes for the port's one SerialStream. Once open has stored the handle, every call on it
 * is made while a PortIo holds the port's I/O lock, and PortIo answers the handle only while the
 * monitor's closed flag is clear. A read or write holds the lock for one attempt at a time and
 * lets queued operations in between attempts, so a write or a close can get in while a read polls.
 * open stores the handle before it clears the closed flag, and close sets the flag before it
 * closes the handle.
 */
#include "platform/serial_port.h"

#include "platform/system_services.h"
#include "win32/comm.h"
#include "win32/errors.h"
#include "win32/files.h"
#include "win32/handle_table.h"
#include "win32/threads.h"

namespace ixo {

namespace {

constexpr const WCHAR* kOpenFailed = u"Can't open serial port!";

// Records the text for GetLastError and hands back failure, so a caller can fail in one return
// statement; it must run before any call that could change the last error.
template <typename Result>
Result failWithSystemText(ErrorText& error, const WCHAR* defaultText, Result failure) {
  error.setString(systemErrorText(GetLastError(), defaultText, -1));
  return failure;
}

// One hold of a port's I/O lock. The handle is answered only while the
// closed flag is clear; a closed port answers INVALID_HANDLE_VALUE with
// ERROR_INVALID_HANDLE as the last error, so the caller fails by its usual
// path and never reaches a handle number that may name another object now.
class PortIo {
 public:
  explicit PortIo(SerialPort& port) : port_(port) {
    // The waiter count goes up before blocking and down once the lock is held, so letWaitersIn
    // sees an operation queued behind the current holder.
    ++port.ioWaiters;
    port.ioLock.enter();
    --port.ioWaiters;
  }
  ~PortIo() { port_.ioLock.leave(); }
  PortIo(const PortIo&) = delete;
  PortIo& operator=(const PortIo&) = delete;

  HANDLE handle() {
    if (!port_.isClosed()) return port_.handle;
    SetLastError(ERROR_INVALID_HANDLE);
    return INVALID_HANDLE_VALUE;
  }

 private:
  SerialPort& port_;
};

// Reads poll every 10 ms and never wait for more than the first byte;
// writes take what fits within 1 ms.
void setPollingTimeouts(HANDLE port) {
  COMMTIMEOUTS timeouts{};
  GetCommTimeouts(port, &timeouts);
  timeouts.ReadIntervalTimeout = 0;
  timeouts.ReadTotalTimeoutMultiplier = 0;
  // With the interval and multiplier at 0, a read returns after at most 10 ms with whatever has
  // arrived, possibly nothing, which readRaw treats as one more poll.
  timeouts.ReadTotalTimeoutConstant = 10;
  timeouts.WriteTotalTimeoutMultiplier = 0;
  // A write that cannot finish within 1 ms returns with the count it sent, and writeRaw loops for
  // the rest.
  timeouts.WriteTotalTimeoutConstant = 1;
  SetCommTimeouts(port, &timeouts);
}

// CTS flow and RTS hand-shaking on; DSR flow, DTR, DSR sensitivity,
// continuing after XOFF and XON/XOFF flow off.
void useHandshakeOnly(DCB& dcb) {
  dcb.fOutxCtsFlow = 1;
  dcb.fRtsControl = RTS_CONTROL_HANDSHAKE;
  dcb.fOutxDsrFlow = 0;
  dcb.fDtrControl = DTR_CONTROL_DISABLE;
  dcb.fDsrSensitivity = 0;
  dcb.fTXContinueOnXoff = 0;
  dcb.fOutX = 0;
  dcb.fInX = 0;
}

void applyFlowFlags(DCB& dcb, int32_t flags) {
  if (flags == -1) return useHandshakeOnly(dcb);
  // Example: flags 5 (hardwareFlow | dsrDtrFlow) turns on CTS flow with RTS hand-shaking, plus DSR
  // flow with DTR enabled; flags 2 clears CTS flow, holds RTS on and turns XON/XOFF on in both
  // directions.
  if (flags & SerialPort::hardwareFlow) {
    dcb.fOutxCtsFlow = 1;
    dcb.fRtsControl = RTS_CONTROL_HANDSHAKE;
    if (flags & SerialPort::dsrDtrFlow) {
      dcb.fOutxDsrFlow = 1;
      dcb.fDtrControl = DTR_CONTROL_ENABLE;
    }
  } else {
    // DSR flow and DTR stay as they are.
    dcb.fOutxCtsFlow = 0;
    dcb.fRtsControl = RTS_CONTROL_ENABLE;
  }
  bool software = (flags & SerialPort::softwareFlow) != 0;
  dcb.fOutX = software;
  dcb.fInX = software;
  dcb.XonLim = software ? 4 : 0;
  dcb.XoffLim = software ? 4 : 0;
}

// A code that does not fit a byte becomes 0, which the device refuses.
BYTE byteOrZero(int32_t value) { return value > 0 && value < 256 ? static_cast<BYTE>(value) : 0; }

// The request's line settings on the device's current ones.
bool applyLineSettings(HANDLE port, SerialOpenRequest& request) {
  DCB dcb{};
  dcb.DCBlength = sizeof(DCB);
  if (!GetCommState(port, &dcb)) return false;
  // The default is written back into the request, so the caller sees the rate that was used.
  if (request.baudRate == 0) request.baudRate = 9600;
  dcb.BaudRate = static_cast<DWORD>(request.baudRate);
  dcb.ByteSize = byteOrZero(request.dataBits);
  dcb.Parity = request.parity >= ODDPARITY && request.parity <= SPACEPARITY ? static_cast<BYTE>(request.parity)
                                                                             : NOPARITY;
  if (request.stopBits == 1) dcb.StopBits = ONESTOPBIT;
  if (request.stopBits == 2) dcb.StopBits = TWOSTOPBITS;
  // The line starts with RTS/CTS hand-shaking; open applies the request's own flow flags
  // afterwards through configure.
  useHandshakeOnly(dcb);
  dcb.fNull = 0;
  dcb.fAbortOnError = 0;
  return SetCommState(port, &dcb);
}

}  // namespace

bool probeDevice(WideView name) {
  HANDLE device = openFileHandle(name, GENERIC_READ | GENERIC_WRITE, 0, OPEN_EXISTING, 0);
  if (device == INVALID_HANDLE_VALUE) return false;
  CloseHandle(device);
  return true;
}

void serialPortName(int32_t number, TextBuffer& out) {
  out.appendWide(u"COM", 3);
  out.appendNumber(number);
  out.appendWide(u":", 1);
}

SerialPort::SerialPort() { monitor.flag = 1; }

bool SerialPort::open(SerialOpenRequest& request) {
  HANDLE opened = openFileHandle(request.deviceName.view(), GENERIC_READ | GENERIC_WRITE, 0, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL);
  if (opened == INVALID_HANDLE_VALUE) return failWithSystemText(error, kOpenFailed, false);
  setPollingTimeouts(opened);
  // The error text is taken before CloseHandle can change the last error, and the handle is closed
  // here because the port never stored it.
  if (!applyLineSettings(opened, request)) {
    failWithSystemText(error, kOpenFailed, false);
    CloseHandle(opened);
    return false;
  }
  {
    // The handle is stored before the closed flag is cleared, so no PortIo can see the port open
    // with a stale handle.
    EventLockGuard guard(ioLock);
    handle = opened;
  }
  monitor.setFlag(0);
  // configure and the purge run only after the flag is cleared; before that, PortIo would hand
  // them INVALID_HANDLE_VALUE.
  if (request.flowFlags != -1) configure(request.flowFlags);
  if (request.purge) {
    PortIo io(*this);
    PurgeComm(io.handle(), PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR);
  }
  return true;
}

bool SerialPort::configure(int32_t flags) {
  PortIo io(*this);
  HANDLE port = io.handle();
  DCB dcb{};
  dcb.DCBlength = sizeof(DCB);
  if (port == INVALID_HANDLE_VALUE || !GetCommState(port, &dcb)) return false;
  applyFlowFlags(dcb, flags);
  return SetCommState(port, &dcb);
}

bool SerialPort::purge(DWORD flags) {
  PortIo io(*this);
  HANDLE port = io.handle();
  if (port == INVALID_HANDLE_VALUE) return true;
  return PurgeComm(port, flags) || failWithSystemText(error, u"Error purging serial port.", false);
}

bool SerialPort::close() {
  if (monitor.setFlag(1) == 0) return true;
  // Taking the I/O lock waits for the current attempt to finish; any operation that enters
  // afterwards finds the closed flag set and gets no handle.
  PortIo io(*this);
  if (handle != INVALID_HANDLE_VALUE) {
    CloseHandle(handle);
    handle = INVALID_HANDLE_VALUE;
  }
  return true;
}

SerialStream* SerialPort::openStream() {
  monitor.enter();
  auto* stream = static_cast<SerialStream*>(streamRef.get());
  // An existing stream is returned even after the port has closed; a new one is made only while
  // the port is open.
  if (stream == nullptr && monitor.flag != 0) {
    error.setText(u"Port not connected.", -1);
  } else if (stream == nullptr) {
    stream = new SerialStream(this);
    TrackedRef::pair(streamRef, this, stream->portRef, stream);
  }
  monitor.exit();
  return stream;
}

bool SerialPort::isClosed() {
  monitor.enter();
  bool closed = monitor.flag != 0;
  monitor.exit();
  return closed;
}

void SerialPort::letWaitersIn() {
  // The 1 ms sleep after the lock is released lets a queued operation take it before the caller's
  // next attempt.
  if (ioWaiters.load() > 0) Sleep(1);
}

bool SerialStream::close() { return port_->close(); }

int32_t SerialStream::readRaw(void* buffer, int32_t n) {
  if (n <= 0) return -1;
  for (;;) {
    DWORD got = 0;
    bool done;
    {
      PortIo io(*port_);
      HANDLE port = io.handle();
      done = port != INVALID_HANDLE_VALUE && ReadFile(port, buffer, static_cast<DWORD>(n), &got, nullptr);
    }
    // A broken pipe counts as end of stream (-1); any other failure, including a closed port's
    // invalid handle, sets the error text and gives 0.
    if (!done && GetLastError() == ERROR_BROKEN_PIPE) return -1;
    if (!done) return failWithSystemText(error, u"Error reading serial port.", 0);
    if (got > 0) return static_cast<int32_t>(got);
    // No bytes means the 10 ms time-out passed with nothing received, so the loop polls again.
    port_->letWaitersIn();
  }
}

bool SerialStream::writeRaw(const void* buffer, int32_t n) {
  const auto* bytes = static_cast<const uint8_t*>(buffer);
  while (n > 0) {
    DWORD put = 0;
    bool done;
    {
      PortIo io(*port_);
      HANDLE port = io.handle();
      done = port != INVALID_HANDLE_VALUE && WriteFile(port, bytes, static_cast<DWORD>(n), &put, nullptr);
    }
    if (!done) return failWithSystemText(error, u"Error writing serial port.", false);
    // Example: with n = 100 and put = 60, 40 bytes are left, and the next pass sends them starting
    // at byte 60.
    bytes += put;
    n -= static_cast<int32_t>(put);
    if (n > 0) port_->letWaitersIn();
  }
  return true;
}

bool SerialStream::flush() {
  PortIo io(*port_);
  HANDLE port = io.handle();
  if (port != INVALID_HANDLE_VALUE && FlushFileBuffers(port)) return true;
  return failWithSystemText(error, u"Error flushing serial port.", false);
}

}  // namespace ixo
