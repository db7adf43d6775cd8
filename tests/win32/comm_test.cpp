/*
 * Checks that the Win32 serial-port calls drive a pseudo-terminal correctly: how COM names are
 * recognised and opened, exclusive opening, DCB settings reaching termios, read and write
 * timeouts, purging, and refusal of handles that are not open ports. The Win32Comm fixture opens
 * ports through openPort, which records each handle so the destructor can close it. The test plays
 * the line's far end through the master with send and receive. Settings are read back from the
 * master's termios, so each SetCommState is checked where the device sees it and not only through
 * GetCommState.
 */
#include "win32/comm.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "pseudo_terminal.h"
#include "scratch_directory.h"
#include "win32/errors.h"
#include "win32/files.h"
#include "win32/process_env.h"
#include "win32/unicode.h"

namespace {

// The port COM9 over a pseudo-terminal; the test plays the far end.
class Win32Comm : public ::testing::Test, public PseudoTerminal {
 protected:
  // Closes every handle openPort recorded, so a test that stops at a failed assertion does not
  // leave the port busy for the next test.
  ~Win32Comm() override {
    for (HANDLE handle : opened_) CloseHandle(handle);
  }

  // Only handles that opened are recorded, and a failed open leaves its reason in GetLastError.
  // Sharing mode 0 asks for the exclusive access a port takes.
  HANDLE openPort(LPCWSTR name = u"COM9:", DWORD disposition = OPEN_EXISTING) {
    HANDLE handle = CreateFileW(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, disposition, 0, nullptr);
    if (handle != INVALID_HANDLE_VALUE) opened_.push_back(handle);
    return handle;
  }
  // The slave's settings, which the master answers for.
  termios deviceSettings() const {
    termios settings{};
    tcgetattr(master, &settings);
    return settings;
  }
  static void setTimeouts(HANDLE port, DWORD readConstant, DWORD writeConstant) {
    // The fields in order are ReadIntervalTimeout, ReadTotalTimeoutMultiplier,
    // ReadTotalTimeoutConstant, WriteTotalTimeoutMultiplier and WriteTotalTimeoutConstant, so each
    // read or write waits at most its constant in milliseconds.
    COMMTIMEOUTS timeouts{0, 0, readConstant, 0, writeConstant};
    ASSERT_TRUE(SetCommTimeouts(port, &timeouts));
  }
  // Reads until n bytes came or a read answered nothing.
  static std::string readPort(HANDLE port, size_t n) {
    std::string got;
    while (got.size() < n) {
      char buffer[64];
      DWORD count = 0;
      // Each pass asks for at most what is still missing: with n = 3 and one byte already read, it
      // asks for min(64, 2) = 2. A failed read and an empty read both end the loop, so a short
      // result means the timeout ran out.
      if (!ReadFile(port, buffer, static_cast<DWORD>(std::min(sizeof buffer, n - got.size())), &count, nullptr) ||
          count == 0) {
        break;
      }
      got.append(buffer, count);
    }
    return got;
  }


 private:
  std::vector<HANDLE> opened_;
};

TEST(Win32CommNames, PortNamesAreComAndANumberFromOneTo255) {
  struct Case {
    const char16_t* name;
    bool port;
  };
  const Case cases[] = {
      {u"COM1", true},    {u"COM1:", true},   {u"com12:", true}, {u"CoM255", true}, {u"COM0", false},
      {u"COM256", false}, {u"COM01", false},  {u"COM1::", false}, {u"COM", false}, {u"COM1x", false},
      {u"/dev/COM1", false}, {u"COMX:", false},
  };
  // Traced through the cases: case does not matter and one trailing colon is allowed. 0, 256 and a
  // leading zero fall outside the range, and any other character or prefix makes the name an
  // ordinary path.
  for (const Case& c : cases) EXPECT_EQ(win32::isCommDeviceName(c.name), c.port) << win32::toUtf8(c.name);
}

TEST_F(Win32Comm, PortNameOpensTheConfiguredTerminalInRawMode) {
  // Both spellings must reach the same device. Each handle is closed before the next open because
  // the port opens only once at a time.
  for (LPCWSTR name : {u"COM9", u"com9:"}) {
    HANDLE port = openPort(name);
    ASSERT_NE(port, INVALID_HANDLE_VALUE) << win32::toUtf8(name) << " " << GetLastError();
    EXPECT_EQ(GetFileType(port), FILE_TYPE_CHAR);
    termios settings = deviceSettings();
    // Raw mode shows on the slave as canonical input and echo both off, with eight-bit characters.
    EXPECT_EQ(settings.c_lflag & (ICANON | ECHO), 0u);
    EXPECT_EQ(settings.c_cflag & CSIZE, tcflag_t(CS8));
    DCB dcb{};
    ASSERT_TRUE(GetCommState(port, &dcb));
    // GetCommState fills DCBlength itself, even though the DCB starts zeroed.
    EXPECT_EQ(dcb.DCBlength, 28u);
    EXPECT_EQ(dcb.fBinary, 1u);
    EXPECT_EQ(dcb.ByteSize, 8);
    EXPECT_EQ(dcb.Parity, NOPARITY);
    EXPECT_EQ(dcb.StopBits, ONESTOPBIT);
    CloseHandle(port);
  }
}

TEST_F(Win32Comm, PortsThatCannotOpenSayWhy) {
  ScratchDirectory scratch;
  scratch.write("plain", "not a terminal");
  struct Case {
    std::string device;
    DWORD disposition;
    DWORD error;
  };
  // A regular file fails just as a missing one does, because only a terminal can back a port.
  // Asking to create a port is refused as a bad parameter even when the device exists.
  const Case cases[] = {
      {scratch.path("missing"), OPEN_EXISTING, ERROR_FILE_NOT_FOUND},
      {scratch.path("plain"), OPEN_EXISTING, ERROR_FILE_NOT_FOUND},
      {slavePath, CREATE_ALWAYS, ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : cases) {
    setPortDevice(c.device);
    EXPECT_EQ(openPort(u"COM9", c.disposition), INVALID_HANDLE_VALUE) << c.device;
    EXPECT_EQ(GetLastError(), c.error) << c.device;
  }
}

TEST_F(Win32Comm, WithoutASettingPortNIsTheNthSerialLine) {
  SetEnvironmentVariableW(u"IXO_COM9", nullptr);
  // COM9 falls back to /dev/ttyS8, with the lines counted from zero, so the expected failure holds
  // only where that device is absent.
  if (access("/dev/ttyS8", F_OK) == 0) GTEST_SKIP() << "this machine has a /dev/ttyS8";
  EXPECT_EQ(openPort(u"COM9"), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(Win32Comm, APortOpensOnceAtATime) {
  HANDLE first = openPort();
  ASSERT_NE(first, INVALID_HANDLE_VALUE);
  // The second open fails with ERROR_ACCESS_DENIED while the first handle lives, even though the
  // same process holds both.
  EXPECT_EQ(openPort(), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  // The device under its own path is the same busy port.
  EXPECT_EQ(CreateFileW(win32::toUtf16(slavePath).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                        OPEN_EXISTING, 0, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  CloseHandle(first);
  // Closing the first handle frees the port, so a new open succeeds.
  EXPECT_NE(openPort(), INVALID_HANDLE_VALUE);
}

TEST_F(Win32Comm, SetCommStateReachesTheTerminal) {
  HANDLE port = openPort();
  ASSERT_NE(port, INVALID_HANDLE_VALUE);
  struct Case {
    DWORD baud;
    BYTE byteSize;
    BYTE parity;
    BYTE stopBits;
    bool ctsFlow;
    bool xonXoff;
    speed_t speed;
    tcflag_t controlBits;  // of PARODD, CMSPAR, CSTOPB, CRTSCTS
  };
  // Tracing the fourth case: 2400 baud gives B2400, mark parity sets PARODD and CMSPAR, and one
  // and a half stop bits can only be CSTOPB. Without CTS flow, CRTSCTS stays clear.
  const Case cases[] = {
      {9600, 8, NOPARITY, ONESTOPBIT, false, false, B9600, 0},
      {19200, 7, EVENPARITY, TWOSTOPBITS, false, true, B19200, CSTOPB},
      {115200, 8, ODDPARITY, ONESTOPBIT, true, false, B115200, PARODD | CRTSCTS},
      {2400, 5, MARKPARITY, ONE5STOPBITS, false, false, B2400, PARODD | CMSPAR | CSTOPB},
      {300, 6, SPACEPARITY, ONESTOPBIT, false, false, B300, CMSPAR},
  };
  // A pseudo-terminal always keeps eight data bits without a parity bit
  // (CSIZE and PARENB), so only the other bits can be seen there.
  const tcflag_t controlMask = PARODD | CMSPAR | CSTOPB | CRTSCTS;
  for (const Case& c : cases) {
    DCB dcb{};
    ASSERT_TRUE(GetCommState(port, &dcb));
    dcb.BaudRate = c.baud;
    dcb.ByteSize = c.byteSize;
    dcb.Parity = c.parity;
    dcb.StopBits = c.stopBits;
    dcb.fOutxCtsFlow = c.ctsFlow;
    dcb.fRtsControl = c.ctsFlow ? RTS_CONTROL_HANDSHAKE : RTS_CONTROL_ENABLE;
    dcb.fOutX = c.xonXoff;
    dcb.fInX = c.xonXoff;
    // XonLim has no termios counterpart. The byte-for-byte round trip below proves such fields are
    // kept as given.
    dcb.XonLim = 4;
    ASSERT_TRUE(SetCommState(port, &dcb)) << c.baud;
    termios settings = deviceSettings();
    EXPECT_EQ(cfgetospeed(&settings), c.speed) << c.baud;
    EXPECT_EQ(settings.c_cflag & controlMask, c.controlBits) << c.baud;
    EXPECT_EQ((settings.c_iflag & (IXON | IXOFF)) != 0, c.xonXoff) << c.baud;
    DCB back{};
    ASSERT_TRUE(GetCommState(port, &back));
    // The whole DCB must come back exactly as it was set, flags and every other field included.
    EXPECT_EQ(std::memcmp(&back, &dcb, sizeof dcb), 0) << c.baud;
  }
}

TEST_F(Win32Comm, SetCommStateRefusesWhatTheLineCannotDo) {
  HANDLE port = openPort();
  ASSERT_NE(port, INVALID_HANDLE_VALUE);
  DCB good{};
  ASSERT_TRUE(GetCommState(port, &good));
  // Each change puts one field out of range: a baud rate with no termios speed, a byte size above
  // 8 or below 5, a parity past SPACEPARITY, or a stop-bit code past TWOSTOPBITS.
  void (*const changes[])(DCB&) = {
      [](DCB& dcb) { dcb.BaudRate = 12345; }, [](DCB& dcb) { dcb.ByteSize = 9; },
      [](DCB& dcb) { dcb.ByteSize = 4; },     [](DCB& dcb) { dcb.Parity = 5; },
      [](DCB& dcb) { dcb.StopBits = 3; },
  };
  for (auto change : changes) {
    DCB bad = good;
    change(bad);
    EXPECT_FALSE(SetCommState(port, &bad));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    DCB now{};
    ASSERT_TRUE(GetCommState(port, &now));
    // A refused DCB must leave the port exactly as it was, so none of its fields may be applied in
    // part.
    EXPECT_EQ(std::memcmp(&now, &good, sizeof now), 0);
  }
}

TEST(Win32CommDcb, TheFlagWordHasWin32sBitOrder) {
  DCB dcb{};
  dcb.fOutxCtsFlow = 1;
  dcb.fRtsControl = RTS_CONTROL_HANDSHAKE;
  dcb.fDtrControl = DTR_CONTROL_ENABLE;
  dcb.fAbortOnError = 1;
  DWORD word;
  // The flag word follows DCBlength and BaudRate, the DWORDs at offsets 0 and 4. Traced:
  // fOutxCtsFlow is bit 2 (0x4), RTS_CONTROL_HANDSHAKE puts 2 in the two-bit field at bit 12
  // (0x2000), DTR_CONTROL_ENABLE puts 1 in the field at bit 4 (0x10), and fAbortOnError is bit 14
  // (0x4000).
  std::memcpy(&word, reinterpret_cast<const char*>(&dcb) + 8, sizeof word);
  EXPECT_EQ(word, 0x2004u | 0x10u | 0x4000u);
}

TEST_F(Win32Comm, ReadsAnswerWhatArrivedAndTimeOutWithNothing) {
  HANDLE port = openPort();
  ASSERT_NE(port, INVALID_HANDLE_VALUE);
  setTimeouts(port, 20, 1);
  COMMTIMEOUTS back{};
  ASSERT_TRUE(GetCommTimeouts(port, &back));
  EXPECT_EQ(back.ReadTotalTimeoutConstant, 20u);
  EXPECT_EQ(back.WriteTotalTimeoutConstant, 1u);

  char buffer[16];
  // count starts at 99 so the check below proves that ReadFile wrote zero and did not just leave
  // the variable alone.
  DWORD count = 99;
  // With nothing sent, the read waits out the 20 ms constant and still succeeds, answering zero
  // bytes.
  EXPECT_TRUE(ReadFile(port, buffer, sizeof buffer, &count, nullptr));
  EXPECT_EQ(count, 0u);

  // A read waiting long for the first byte answers with fewer than asked.
  setTimeouts(port, 5000, 1);
  send("abc");
  EXPECT_TRUE(ReadFile(port, buffer, sizeof buffer, &count, nullptr));
  // readPort collects whatever the first read left out; 3 - count is the number of bytes still
  // owed.
  EXPECT_GT(count, 0u);
  std::string got(buffer, count);
  got += readPort(port, 3 - count);
  EXPECT_EQ(got, "abc");
}

TEST_F(Win32Comm, WritesAnswerWhatFitWithinTheTimeOut) {
  HANDLE port = openPort();
  ASSERT_NE(port, INVALID_HANDLE_VALUE);
  setTimeouts(port, 10, 1);
  DWORD count = 0;
  ASSERT_TRUE(WriteFile(port, "hello", 5, &count, nullptr));
  EXPECT_EQ(count, 5u);
  EXPECT_TRUE(FlushFileBuffers(port));
  EXPECT_EQ(receive(5), "hello");

  // Nobody reads at the master, so the pseudo-terminal's buffer fills.
  std::vector<char> lots(1 << 20, 'x');
  // With a 1 ms write constant, the write stops once the full buffer takes nothing more. It still
  // succeeds, and reports only the bytes that fit.
  ASSERT_TRUE(WriteFile(port, lots.data(), static_cast<DWORD>(lots.size()), &count, nullptr));
  EXPECT_GT(count, 0u);
  EXPECT_LT(count, lots.size());
}

TEST_F(Win32Comm, PurgeDiscardsQueuedInput) {
  HANDLE port = openPort();
  ASSERT_NE(port, INVALID_HANDLE_VALUE);
  // Root may open the exclusive device beside the port to watch its input.
  int watcher = open(slavePath.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (watcher < 0) GTEST_SKIP() << "needs root to watch the port's input";
  send("stale");
  pollfd entry{watcher, POLLIN, 0};
  // Waiting until the slave's input is readable makes sure the bytes are queued before the purge.
  // An empty read afterwards then shows they were discarded, not that they had not yet arrived.
  EXPECT_EQ(poll(&entry, 1, 5000), 1);
  close(watcher);
  EXPECT_TRUE(PurgeComm(port, PURGE_RXABORT | PURGE_RXCLEAR | PURGE_TXABORT | PURGE_TXCLEAR));
  setTimeouts(port, 20, 1);
  // With a 20 ms read timeout, the first empty read ends readPort, so nothing at all came through.
  EXPECT_EQ(readPort(port, 5), "");
  // A flag outside the four purge flags is refused with ERROR_INVALID_PARAMETER.
  EXPECT_FALSE(PurgeComm(port, 0x10));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(Win32Comm, OnlyOpenPortsAnswer) {
  HANDLE port = openPort();
  ASSERT_NE(port, INVALID_HANDLE_VALUE);
  ScratchDirectory scratch;
  scratch.write("plain", "x");
  // A regular file is a valid handle but not a port; it stands beside the closed port as the other
  // wrong kind of handle.
  HANDLE file = CreateFileW(scratch.wide("plain").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  CloseHandle(port);
  // The closed port's handle value is kept as a stale handle, and every comm call on it must fail.
  HANDLE closed = port;
  for (HANDLE handle : {file, closed}) {
    DCB dcb{};
    COMMTIMEOUTS timeouts{};
    EXPECT_FALSE(GetCommState(handle, &dcb));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(SetCommTimeouts(handle, &timeouts));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(PurgeComm(handle, PURGE_RXCLEAR));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  }
  char buffer[4];
  DWORD count = 0;
  // Reads and writes are checked only on the closed handle, because a regular file answers them
  // normally.
  EXPECT_FALSE(ReadFile(closed, buffer, sizeof buffer, &count, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(WriteFile(closed, "x", 1, &count, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  CloseHandle(file);
}

}  // namespace
