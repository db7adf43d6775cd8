/*
 * Opens serial ports named COM<n> as terminal devices and carries the Win32 port calls over to
 * termios. An open resolves the name to a device path, opens it non-blocking, claims it
 * exclusively, switches it to raw mode and reads the settings back as the port's first DCB. A
 * CommObject then keeps that DCB and the time-outs under its own lock. Reads and writes retry the
 * non-blocking descriptor and poll until a deadline computed from the time-outs at the start of
 * each call.
 */
#include "win32/comm.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string>

#include "win32/clock.h"
#include "win32/errors.h"
#include "win32/paths.h"
#include "win32/process_env.h"

namespace {

struct BaudCode {
  DWORD rate;
  speed_t code;
};

// The rates termios names; a DCB asking for another one is refused.
constexpr BaudCode baudCodes[] = {
    {50, B50},         {75, B75},           {110, B110},         {134, B134},         {150, B150},
    {200, B200},       {300, B300},         {600, B600},         {1200, B1200},       {1800, B1800},
    {2400, B2400},     {4800, B4800},       {9600, B9600},       {19200, B19200},     {38400, B38400},
    {57600, B57600},   {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000}, {921600, B921600},   {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000},
    {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000}, {3500000, B3500000}, {4000000, B4000000},
};

// A linear search of baudCodes; null marks a rate termios cannot set, which validDcb turns into a
// refusal.
const BaudCode* baudByRate(DWORD rate) {
  for (const BaudCode& entry : baudCodes) {
    if (entry.rate == rate) return &entry;
  }
  return nullptr;
}

DWORD rateOfCode(speed_t code) {
  for (const BaudCode& entry : baudCodes) {
    if (entry.code == code) return entry.rate;
  }
  // A speed code outside the table, such as B0, is reported as 9600.
  return 9600;
}

// Indexed by ByteSize - 5, so each byte size validDcb allows (5 to 8) picks one of CS5 to CS8.
constexpr tcflag_t sizeFlags[] = {CS5, CS6, CS7, CS8};

// The port number of "COM<n>" or "COM<n>:", 0 for any other text.
int portNumber(LPCWSTR path) {
  if (path == nullptr) return 0;
  const char16_t prefix[] = u"com";
  for (int i = 0; i < 3; ++i) {
    char16_t unit = path[i];
    if (unit >= u'A' && unit <= u'Z') unit = static_cast<char16_t>(unit - u'A' + u'a');
    if (unit != prefix[i]) return 0;
  }
  const WCHAR* digits = path + 3;
  // The first digit must be 1 to 9, so COM0 and COM01 are not port names.
  if (*digits < u'1' || *digits > u'9') return 0;
  int number = 0;
  const WCHAR* unit = digits;
  // At most three digits are taken. For COM1000 the loop stops at the fourth digit, which is not
  // the end, so the answer is 0; COM256 fails the limit of 255.
  for (; *unit >= u'0' && *unit <= u'9' && unit - digits < 3; ++unit) number = number * 10 + (*unit - u'0');
  if (*unit == u':') ++unit;
  return *unit == 0 && number <= 255 ? number : 0;
}

// The device of port n: the setting IXO_COM<n>, else the n-th serial line.
std::string devicePath(int number) {
  std::string setting = "IXO_COM" + std::to_string(number);
  std::string path = win32::environmentValue(setting.c_str());
  // Port numbers start at 1 and ttyS devices at 0: COM1 becomes /dev/ttyS0 when IXO_COM1 is unset
  // or empty.
  return path.empty() ? "/dev/ttyS" + std::to_string(number - 1) : path;
}

// Raw bytes in and out, the receiver on, modem status lines ignored, and no
// waiting inside read: the time-outs are the stand-in's own.
void makeRaw(termios& settings) {
  cfmakeraw(&settings);
  settings.c_cflag |= CLOCAL | CREAD;
  settings.c_iflag &= ~IXOFF;
  // With VMIN and VTIME both 0, a read answers at once with whatever is queued, possibly nothing;
  // the waiting is left to waitForDevice.
  settings.c_cc[VMIN] = 0;
  settings.c_cc[VTIME] = 0;
}

// The DCB a port starts with: what the terminal is set to, DTR raised (Linux
// raises it on open) and the usual XON/XOFF characters and limits.
DCB dcbOf(const termios& settings) {
  DCB dcb{};
  dcb.DCBlength = sizeof(DCB);
  dcb.BaudRate = rateOfCode(cfgetospeed(&settings));
  dcb.fBinary = 1;
  bool handshake = (settings.c_cflag & CRTSCTS) != 0;
  dcb.fOutxCtsFlow = handshake;
  dcb.fRtsControl = handshake ? RTS_CONTROL_HANDSHAKE : RTS_CONTROL_ENABLE;
  dcb.fDtrControl = DTR_CONTROL_ENABLE;
  dcb.fOutX = (settings.c_iflag & IXON) != 0;
  dcb.fInX = (settings.c_iflag & IXOFF) != 0;
  dcb.XonLim = 2048;
  dcb.XoffLim = 512;
  tcflag_t size = settings.c_cflag & CSIZE;
  dcb.ByteSize = size == CS5 ? 5 : size == CS6 ? 6 : size == CS7 ? 7 : 8;
  if (!(settings.c_cflag & PARENB)) {
    dcb.Parity = NOPARITY;
  } else if (settings.c_cflag & CMSPAR) {
    // CMSPAR turns the parity bit into a constant: with PARODD it is always 1 (mark), without it
    // always 0 (space).
    dcb.Parity = (settings.c_cflag & PARODD) ? MARKPARITY : SPACEPARITY;
  } else {
    dcb.Parity = (settings.c_cflag & PARODD) ? ODDPARITY : EVENPARITY;
  }
  dcb.StopBits = (settings.c_cflag & CSTOPB) ? TWOSTOPBITS : ONESTOPBIT;
  dcb.XonChar = 0x11;
  dcb.XoffChar = 0x13;
  return dcb;
}

bool validDcb(const DCB& dcb) {
  return baudByRate(dcb.BaudRate) != nullptr && dcb.ByteSize >= 5 && dcb.ByteSize <= 8 &&
         dcb.Parity <= SPACEPARITY && dcb.StopBits <= TWOSTOPBITS;
}

void applyParity(termios& settings, BYTE parity) {
  // All three parity bits are cleared first, so switching from mark to even leaves no CMSPAR
  // behind. Mark ends as PARENB|PARODD|CMSPAR and space as PARENB|CMSPAR.
  settings.c_cflag &= ~(PARENB | PARODD | CMSPAR);
  if (parity == ODDPARITY || parity == MARKPARITY) settings.c_cflag |= PARENB | PARODD;
  if (parity == EVENPARITY || parity == SPACEPARITY) settings.c_cflag |= PARENB;
  if (parity == MARKPARITY || parity == SPACEPARITY) settings.c_cflag |= CMSPAR;
}

// Raises or drops a modem line; devices without modem lines (a
// pseudo-terminal) refuse, which changes nothing that matters.
void setLine(int fd, int line, bool raised) {
  ioctl(fd, raised ? TIOCMBIS : TIOCMBIC, &line);
}

// Writes a checked DCB into the terminal; false with the last error set.
bool applyDcb(int fd, const DCB& dcb) {
  termios settings;
  if (tcgetattr(fd, &settings) != 0) return win32::setLastErrorFromErrno(), false;
  // Dereferenced without a check, because callers pass only a DCB that validDcb has accepted.
  speed_t speed = baudByRate(dcb.BaudRate)->code;
  cfsetispeed(&settings, speed);
  cfsetospeed(&settings, speed);
  settings.c_cflag = (settings.c_cflag & ~(CSIZE | CSTOPB | CRTSCTS)) | sizeFlags[dcb.ByteSize - 5];
  // ONE5STOPBITS has no termios form and is set as two stop bits, like TWOSTOPBITS.
  if (dcb.StopBits != ONESTOPBIT) settings.c_cflag |= CSTOPB;
  // Either CTS output flow or RTS hand-shaking turns on CRTSCTS, which covers both directions in
  // one flag.
  if (dcb.fOutxCtsFlow || dcb.fRtsControl == RTS_CONTROL_HANDSHAKE) settings.c_cflag |= CRTSCTS;
  applyParity(settings, dcb.Parity);
  settings.c_iflag &= ~(IXON | IXOFF | INPCK);
  if (dcb.fOutX) settings.c_iflag |= IXON;
  if (dcb.fInX) settings.c_iflag |= IXOFF;
  if (dcb.fParity && dcb.Parity != NOPARITY) settings.c_iflag |= INPCK;
  settings.c_cc[VSTART] = static_cast<cc_t>(dcb.XonChar);
  settings.c_cc[VSTOP] = static_cast<cc_t>(dcb.XoffChar);
  if (tcsetattr(fd, TCSANOW, &settings) != 0) return win32::setLastErrorFromErrno(), false;
  // DTR hand-shaking leaves the line as it is; otherwise DTR is raised for enable and dropped for
  // disable. The lines are set only after the terminal settings have taken effect.
  if (dcb.fDtrControl != DTR_CONTROL_HANDSHAKE) setLine(fd, TIOCM_DTR, dcb.fDtrControl == DTR_CONTROL_ENABLE);
  // RTS hand-shaking is carried by CRTSCTS and toggle has no termios form, so only enable and
  // disable touch the line.
  if (dcb.fRtsControl == RTS_CONTROL_ENABLE || dcb.fRtsControl == RTS_CONTROL_DISABLE) {
    setLine(fd, TIOCM_RTS, dcb.fRtsControl == RTS_CONTROL_ENABLE);
  }
  return true;
}

std::shared_ptr<win32::CommObject> lookupComm(HANDLE handle) {
  return win32::lookupHandleAs<win32::CommObject>(handle);
}

// When a transfer of count bytes must end: the constant plus the multiplier
// for each byte.
ULONGLONG deadlineFor(DWORD multiplier, DWORD constant, DWORD count) {
  // Both products are taken in 64 bits, so the largest multiplier and count cannot overflow. With
  // multiplier 10, constant 100 and 50 bytes, the deadline is 600 ms from now.
  return GetTickCount64() + static_cast<ULONGLONG>(multiplier) * count + constant;
}

enum class Readiness { ready, timedOut, hungUp };

// Waits until the descriptor is ready for the events or the deadline has
// passed; a deadline already passed still looks once.
Readiness waitForDevice(int fd, short events, ULONGLONG deadline) {
  for (;;) {
    ULONGLONG now = GetTickCount64();
    // Clamped at 0 so that a passed deadline polls once without waiting, and capped at INT_MAX
    // because poll takes an int; a longer wait just loops.
    ULONGLONG left = deadline > now ? deadline - now : 0;
    pollfd entry{fd, events, 0};
    int ready = poll(&entry, 1, static_cast<int>(left < INT_MAX ? left : INT_MAX));
    if (ready < 0 && errno == EINTR) continue;
    if (ready > 0 && (entry.revents & events)) return Readiness::ready;
    // Events that were not asked for, such as POLLHUP or POLLERR, end the wait as a hang-up.
    if (ready > 0) return Readiness::hungUp;
    if (GetTickCount64() >= deadline) return Readiness::timedOut;
  }
}

int openDevice(const std::string& path) {
  // O_NONBLOCK keeps every read and write from blocking, so the time-outs are kept by polling;
  // O_NOCTTY keeps the port from becoming the process's controlling terminal.
  int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (fd >= 0) return fd;
  // A port that another process holds exclusively is busy, as on Win32.
  if (errno == EBUSY) {
    SetLastError(ERROR_ACCESS_DENIED);
  } else {
    win32::setLastErrorForPath(errno, path);
  }
  return -1;
}

// Claims the open device for this handle alone and puts it into raw mode;
// false with the last error set.
bool prepareDevice(int fd, win32::ShareClaim& share, DCB& dcb) {
  struct stat info;
  if (fstat(fd, &info) != 0) return win32::setLastErrorFromErrno(), false;
  // A port is never shared, whatever share mode the caller asked for.
  if (!share.claim(info.st_dev, info.st_ino, GENERIC_READ | GENERIC_WRITE, 0)) {
    return SetLastError(ERROR_ACCESS_DENIED), false;
  }
  termios settings;
  // Only a terminal is a serial port.
  if (tcgetattr(fd, &settings) != 0) return SetLastError(ERROR_FILE_NOT_FOUND), false;
  // TIOCEXCL makes further opens of the terminal by other processes fail with EBUSY, which
  // openDevice reports as ERROR_ACCESS_DENIED; the ioctl's result is ignored.
  ioctl(fd, TIOCEXCL);
  makeRaw(settings);
  // The settings are read back after writing, so the first DCB shows what the driver actually took
  // rather than what was asked for.
  if (tcsetattr(fd, TCSANOW, &settings) != 0 || tcgetattr(fd, &settings) != 0) {
    return win32::setLastErrorFromErrno(), false;
  }
  dcb = dcbOf(settings);
  return true;
}

}  // namespace

namespace win32 {

CommObject::CommObject(int fd, DWORD access, bool inheritable, const DCB& settings)
    : FileObject(fd, access, inheritable), settings_(settings) {}

DCB CommObject::settings() {
  std::lock_guard<std::mutex> guard(lock_);
  return settings_;
}

void CommObject::setSettings(const DCB& dcb) {
  std::lock_guard<std::mutex> guard(lock_);
  settings_ = dcb;
}

COMMTIMEOUTS CommObject::timeouts() {
  std::lock_guard<std::mutex> guard(lock_);
  return timeouts_;
}

void CommObject::setTimeouts(const COMMTIMEOUTS& next) {
  std::lock_guard<std::mutex> guard(lock_);
  timeouts_ = next;
}

bool isCommDeviceName(LPCWSTR path) { return portNumber(path) != 0; }

HANDLE openCommDevice(LPCWSTR path, DWORD access, SECURITY_ATTRIBUTES* security, DWORD disposition) {
  if (disposition != OPEN_EXISTING) return SetLastError(ERROR_INVALID_PARAMETER), INVALID_HANDLE_VALUE;
  int fd = openDevice(devicePath(portNumber(path)));
  if (fd < 0) return INVALID_HANDLE_VALUE;
  ShareClaim share;
  DCB dcb;
  if (!prepareDevice(fd, share, dcb)) {
    // The error from prepareDevice is saved around close, so the caller sees why the open failed.
    DWORD error = GetLastError();
    close(fd);
    SetLastError(error);
    return INVALID_HANDLE_VALUE;
  }
  auto port = std::make_shared<CommObject>(fd, access, security != nullptr && security->bInheritHandle, dcb);
  port->share = std::move(share);
  HANDLE handle = registerHandle(port);
  if (handle == nullptr) return INVALID_HANDLE_VALUE;
  SetLastError(ERROR_SUCCESS);
  return handle;
}

BOOL readComm(CommObject& port, void* buffer, DWORD count, DWORD* read) {
  // A zero count answers at once, before any time-out is read.
  if (count == 0) return TRUE;
  COMMTIMEOUTS limits = port.timeouts();
  // The time-outs are read once per call, so a SetCommTimeouts from another thread applies from
  // the next transfer on.
  ULONGLONG deadline = deadlineFor(limits.ReadTotalTimeoutMultiplier, limits.ReadTotalTimeoutConstant, count);
  for (;;) {
    // The call returns on the first bytes that arrive, even if fewer than count. A result of 0 or
    // EAGAIN means nothing is queued yet, and the loop waits for input.
    ssize_t got = ::read(port.fd(), buffer, count);
    if (got > 0) {
      if (read != nullptr) *read = static_cast<DWORD>(got);
      return TRUE;
    }
    if (got < 0 && errno != EAGAIN && errno != EINTR) return setLastErrorFromErrno(), FALSE;
    Readiness readiness = waitForDevice(port.fd(), POLLIN, deadline);
    // A time-out ends the call with TRUE.
    if (readiness == Readiness::timedOut) return TRUE;
    // The device hung up and nothing is left to read: the line has ended.
    if (readiness == Readiness::hungUp) return SetLastError(ERROR_BROKEN_PIPE), FALSE;
  }
}

BOOL writeComm(CommObject& port, const void* buffer, DWORD count, DWORD* written) {
  COMMTIMEOUTS limits = port.timeouts();
  // One deadline covers the whole count, so each partial write uses up part of the same allowance.
  ULONGLONG deadline = deadlineFor(limits.WriteTotalTimeoutMultiplier, limits.WriteTotalTimeoutConstant, count);
  const auto* bytes = static_cast<const char*>(buffer);
  DWORD done = 0;
  BOOL result = TRUE;
  while (done < count) {
    // A partial write advances done and tries again at once with the rest; 100 bytes taken as 60
    // and then 40 finish the loop in two writes.
    ssize_t put = ::write(port.fd(), bytes + done, count - done);
    if (put > 0) {
      done += static_cast<DWORD>(put);
      continue;
    }
    if (put < 0 && errno != EAGAIN && errno != EINTR) {
      setLastErrorFromErrno();
      result = FALSE;
      break;
    }
    // After a hang-up the next write reports the device's error.
    if (waitForDevice(port.fd(), POLLOUT, deadline) == Readiness::timedOut) break;
  }
  // The count written is reported after a time-out or an error as well, so the caller learns how
  // much reached the device.
  if (written != nullptr) *written = done;
  return result;
}

BOOL flushComm(CommObject& port) {
  // tcdrain blocks until the output queue has been sent; a signal only restarts it.
  while (tcdrain(port.fd()) != 0) {
    if (errno != EINTR) return setLastErrorFromErrno(), FALSE;
  }
  return TRUE;
}

}  // namespace win32

BOOL GetCommState(HANDLE file, DCB* dcb) {
  auto port = lookupComm(file);
  if (port == nullptr) return FALSE;
  if (dcb == nullptr) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  *dcb = port->settings();
  return TRUE;
}

BOOL SetCommState(HANDLE file, DCB* dcb) {
  auto port = lookupComm(file);
  if (port == nullptr) return FALSE;
  // Every field is checked before the terminal is touched, so a refused DCB changes neither the
  // device nor the kept settings.
  if (dcb == nullptr || !validDcb(*dcb)) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  if (!applyDcb(port->fd(), *dcb)) return FALSE;
  // Kept only after applyDcb has succeeded, so GetCommState answers the last DCB the terminal
  // accepted, including the fields termios cannot hold.
  port->setSettings(*dcb);
  return TRUE;
}

BOOL GetCommTimeouts(HANDLE file, COMMTIMEOUTS* timeouts) {
  auto port = lookupComm(file);
  if (port == nullptr) return FALSE;
  if (timeouts == nullptr) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  *timeouts = port->timeouts();
  return TRUE;
}

BOOL SetCommTimeouts(HANDLE file, COMMTIMEOUTS* timeouts) {
  auto port = lookupComm(file);
  if (port == nullptr) return FALSE;
  if (timeouts == nullptr) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  port->setTimeouts(*timeouts);
  return TRUE;
}

BOOL PurgeComm(HANDLE file, DWORD flags) {
  auto port = lookupComm(file);
  if (port == nullptr) return FALSE;
  if (flags & ~(PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR)) {
    return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  }
  // Abort and clear are handled alike, as a flush of the queue: PURGE_TXCLEAR | PURGE_RXABORT
  // (0x6) flushes both queues with TCIOFLUSH.
  bool output = flags & (PURGE_TXABORT | PURGE_TXCLEAR);
  bool input = flags & (PURGE_RXABORT | PURGE_RXCLEAR);
  if (!output && !input) return TRUE;
  int queue = output && input ? TCIOFLUSH : output ? TCOFLUSH : TCIFLUSH;
  if (tcflush(port->fd(), queue) != 0) return win32::setLastErrorFromErrno(), FALSE;
  return TRUE;
}
