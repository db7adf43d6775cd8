/*
 * Tests the serial port wrapper against a pseudo-terminal, with the test acting as the device at
 * the far end. Each test opens COM9, reads the resulting settings back through GetCommState and
 * GetCommTimeouts, and checks how the baud, parity, stop-bit and flow codes map onto them. Stream
 * tests send bytes both ways and end blocked reads by closing the port. They also show that the
 * stream reaches the device only through its open port, that a port has one stream, and that the
 * pair is destroyed only after the last outside reference goes.
 */
#include "platform/serial_port.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "../win32/pseudo_terminal.h"
#include "stream_test_support.h"
#include "win32/comm.h"
#include "win32/process_env.h"
#include "win32/unicode.h"

namespace ixo {
namespace {

// The port COM9 over a pseudo-terminal; the test plays the far end.
class SerialPortTest : public ::testing::Test, public PseudoTerminal {
 protected:
  // Closes the fixture's port even if the test already did, freeing the device for the next test;
  // a second close is harmless.
  ~SerialPortTest() override { port->close(); }

  // Opens a port on COM9 with the given settings.
  static bool openOn(SerialPort& target, int32_t baud = 9600, int32_t parity = 0, int32_t stopBits = 1,
                     int32_t flowFlags = -1) {
    // The default of -1 for flowFlags means hand-shaking alone, as the FlowFlags test shows.
    SerialOpenRequest asked;
    serialPortName(9, asked.deviceName);
    asked.baudRate = baud;
    asked.parity = parity;
    asked.stopBits = stopBits;
    asked.flowFlags = flowFlags;
    return target.open(asked);
  }
  DCB settings() {
    DCB dcb{};
    // Holds the port's ioLock while reading the state through the port's handle.
    EventLockGuard guard(port->ioLock);
    EXPECT_TRUE(GetCommState(port->handle, &dcb));
    return dcb;
  }
  // Opens the port with the defaults and takes its stream.
  Held<SerialStream> openWithStream() {
    EXPECT_TRUE(openOn(*port));
    return Held<SerialStream>(port->openStream());
  }

  Held<SerialPort> port{new SerialPort};
};

// The message of the port's last error.
std::u16string portError(SerialPort& port) {
  return port.error.record != nullptr && port.error.record->message != nullptr
             ? std::u16string(port.error.record->message->wideChars(), port.error.record->message->charCount())
             : u"<none>";
}

TEST_F(SerialPortTest, PortNamesAndProbes) {
  TextBuffer name;
  serialPortName(12, name);
  // Port numbers become "COMn:" names.
  EXPECT_EQ(std::u16string(name.text()), u"COM12:");
  EXPECT_TRUE(probeDevice(u"COM9:"));
  EXPECT_TRUE(probeDevice(win32::toUtf16(slavePath).c_str()));
  EXPECT_FALSE(probeDevice(u"/dev/ixo-no-such-device"));
  // COM9 resolves through the IXO_COM9 variable, so pointing it at a missing device makes the same
  // name fail to probe.
  SetEnvironmentVariableW(u"IXO_COM9", u"/dev/ixo-no-such-device");
  EXPECT_FALSE(probeDevice(u"COM9:"));
}

TEST_F(SerialPortTest, OpenWithBaudZeroUses9600AndHandshaking) {
  SerialOpenRequest asked;
  serialPortName(9, asked.deviceName);
  asked.baudRate = 0;
  ASSERT_TRUE(port->open(asked)) << win32::toUtf8(portError(*port));
  // Baud 0 is replaced by 9600 in the request itself.
  EXPECT_EQ(asked.baudRate, 9600);
  DCB dcb = settings();
  EXPECT_EQ(dcb.BaudRate, 9600u);
  EXPECT_EQ(dcb.ByteSize, 8);
  EXPECT_EQ(dcb.fOutxCtsFlow, 1u);
  EXPECT_EQ(dcb.fRtsControl, RTS_CONTROL_HANDSHAKE);
  EXPECT_EQ(dcb.fOutxDsrFlow, 0u);
  EXPECT_EQ(dcb.fDtrControl, DTR_CONTROL_DISABLE);
  EXPECT_EQ(dcb.fOutX | dcb.fInX | dcb.fNull | dcb.fAbortOnError | dcb.fTXContinueOnXoff, 0u);
  EXPECT_EQ(dcb.fBinary, 1u);
  COMMTIMEOUTS timeouts{};
  ASSERT_TRUE(GetCommTimeouts(port->handle, &timeouts));
  // The read timeout is 10 ms and the write timeout 1 ms.
  EXPECT_EQ(timeouts.ReadTotalTimeoutConstant, 10u);
  EXPECT_EQ(timeouts.WriteTotalTimeoutConstant, 1u);
}

TEST_F(SerialPortTest, ParityAndStopBitCodes) {
  struct Case {
    int32_t parity;
    int32_t stopBits;
    BYTE expectedParity;
    BYTE expectedStopBits;
  };
  // The device starts with two stop bits, which code 3 keeps.
  const Case cases[] = {
      {0, 1, NOPARITY, ONESTOPBIT},   {1, 2, ODDPARITY, TWOSTOPBITS},   {2, 1, EVENPARITY, ONESTOPBIT},
      {3, 1, MARKPARITY, ONESTOPBIT}, {4, 1, SPACEPARITY, ONESTOPBIT}, {5, 3, NOPARITY, TWOSTOPBITS},
  };
  for (const Case& c : cases) {
    // Each round sets two stop bits on the device before opening, so code 3 can be seen keeping
    // them; each probe is closed after its round because COM9 can be open only once at a time.
    termios device{};
    tcgetattr(master, &device);
    device.c_cflag |= CSTOPB;
    tcsetattr(master, TCSANOW, &device);
    Held<SerialPort> probe(new SerialPort);
    ASSERT_TRUE(openOn(*probe, 19200, c.parity, c.stopBits)) << c.parity;
    DCB dcb{};
    ASSERT_TRUE(GetCommState(probe->handle, &dcb));
    EXPECT_EQ(dcb.Parity, c.expectedParity) << c.parity;
    EXPECT_EQ(dcb.StopBits, c.expectedStopBits) << c.parity;
    probe->close();
  }
}

TEST_F(SerialPortTest, FlowFlags) {
  struct Case {
    int32_t flags;
    DWORD ctsFlow, rtsControl, dsrFlow, dtrControl, xonXoff, limit;
  };
  const Case cases[] = {
      {SerialPort::hardwareFlow | SerialPort::dsrDtrFlow, 1, RTS_CONTROL_HANDSHAKE, 1, DTR_CONTROL_ENABLE, 0, 0},
      {SerialPort::softwareFlow, 0, RTS_CONTROL_ENABLE, 0, DTR_CONTROL_DISABLE, 1, 4},
      {0, 0, RTS_CONTROL_ENABLE, 0, DTR_CONTROL_DISABLE, 0, 0},
      {SerialPort::hardwareFlow, 1, RTS_CONTROL_HANDSHAKE, 0, DTR_CONTROL_DISABLE, 0, 0},
  };
  for (const Case& c : cases) {
    Held<SerialPort> probe(new SerialPort);
    ASSERT_TRUE(openOn(*probe, 9600, 0, 1, c.flags)) << c.flags;
    DCB dcb{};
    ASSERT_TRUE(GetCommState(probe->handle, &dcb));
    EXPECT_EQ(dcb.fOutxCtsFlow, c.ctsFlow) << c.flags;
    EXPECT_EQ(dcb.fRtsControl, c.rtsControl) << c.flags;
    EXPECT_EQ(dcb.fOutxDsrFlow, c.dsrFlow) << c.flags;
    EXPECT_EQ(dcb.fDtrControl, c.dtrControl) << c.flags;
    EXPECT_EQ(dcb.fOutX, c.xonXoff) << c.flags;
    EXPECT_EQ(dcb.fInX, c.xonXoff) << c.flags;
    // Software flow also sets both the XON and XOFF limits to 4; the other cases leave them at 0.
    EXPECT_EQ(dcb.XonLim, c.limit) << c.flags;
    EXPECT_EQ(dcb.XoffLim, c.limit) << c.flags;
    // -1 goes back to hand-shaking alone.
    ASSERT_TRUE(probe->configure(-1));
    ASSERT_TRUE(GetCommState(probe->handle, &dcb));
    EXPECT_EQ(dcb.fOutxCtsFlow, 1u);
    EXPECT_EQ(dcb.fRtsControl, RTS_CONTROL_HANDSHAKE);
    EXPECT_EQ(dcb.fOutxDsrFlow | dcb.fDtrControl | dcb.fOutX | dcb.fInX, 0u);
    probe->close();
    // Once closed, the port cannot be reconfigured.
    EXPECT_FALSE(probe->configure(0));
  }
}

TEST_F(SerialPortTest, FlowFlagsZeroLeaveDsrFlowAndDtrAlone) {
  ASSERT_TRUE(openOn(*port, 9600, 0, 1, SerialPort::hardwareFlow | SerialPort::dsrDtrFlow));
  // configure(0) switches off CTS/RTS hand-shaking but, unlike -1, leaves the DSR flow and DTR
  // that the open enabled.
  ASSERT_TRUE(port->configure(0));
  DCB dcb = settings();
  EXPECT_EQ(dcb.fOutxCtsFlow, 0u);
  EXPECT_EQ(dcb.fRtsControl, RTS_CONTROL_ENABLE);
  EXPECT_EQ(dcb.fOutxDsrFlow, 1u);
  EXPECT_EQ(dcb.fDtrControl, DTR_CONTROL_ENABLE);
}

TEST_F(SerialPortTest, OpenFailuresCarryTheSystemText) {
  Held<SerialPort> first(new SerialPort);
  ASSERT_TRUE(openOn(*first));
  // COM9 is held by first, so a second open is refused with the system's access text.
  EXPECT_FALSE(openOn(*port));
  EXPECT_EQ(portError(*port), u"Access is denied.");
  first->close();
  // Once the device is free again, an unsupported baud rate fails with the parameter text.
  EXPECT_FALSE(openOn(*port, 12345));
  EXPECT_EQ(portError(*port), u"The parameter is incorrect.");
  // The failed open let the device go.
  EXPECT_TRUE(openOn(*port));
}

TEST_F(SerialPortTest, BytesTravelBothWays) {
  Held<SerialStream> stream = openWithStream();
  ASSERT_NE(stream.get(), nullptr);
  ASSERT_TRUE(stream->write("to the far end", 14));
  // flush pushes the written bytes out so the far end can receive all 14.
  EXPECT_TRUE(stream->flush());
  EXPECT_EQ(receive(14), "to the far end");
  send("back");
  char buffer[8] = {};
  EXPECT_EQ(stream->readFully(buffer, 4), 4);
  EXPECT_EQ(std::string(buffer, 4), "back");
  // A read of zero bytes answers -1.
  EXPECT_EQ(stream->read(buffer, 0), -1);
  EXPECT_TRUE(port->purge(PURGE_RXCLEAR | PURGE_TXCLEAR));
  // 0x100 is not a purge flag, so the call fails and records the parameter error on the port.
  EXPECT_FALSE(port->purge(0x100));
  EXPECT_EQ(portError(*port), u"The parameter is incorrect.");
}

TEST_F(SerialPortTest, AnIdleReadPollsUntilAByteComesWhileWritesGetThrough) {
  Held<SerialStream> stream = openWithStream();
  ASSERT_NE(stream.get(), nullptr);
  std::atomic<bool> reading{false};
  auto reader = std::async(std::launch::async, [&] {
    char byte = 0;
    reading = true;
    int32_t got = stream->read(&byte, 1);
    return got == 1 ? std::string(1, byte) : std::string("failed");
  });
  while (!reading.load()) std::this_thread::yield();
  // The flag shows the reader thread has started; the sleep lets its read reach the wait before
  // the write.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // The reader gives way to a write between its polls.
  ASSERT_TRUE(stream->write("w", 1));
  EXPECT_EQ(receive(1), "w");
  // The byte from the far end ends the pending read.
  send("r");
  // The 5-second bound turns a hung read into a failure instead of a stall.
  ASSERT_EQ(reader.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  EXPECT_EQ(reader.get(), "r");
}

TEST_F(SerialPortTest, ClosingThePortEndsABlockedRead) {
  Held<SerialStream> stream = openWithStream();
  ASSERT_NE(stream.get(), nullptr);
  std::atomic<bool> reading{false};
  auto reader = std::async(std::launch::async, [&] {
    char byte = 0;
    reading = true;
    return stream->read(&byte, 1);
  });
  while (!reading.load()) std::this_thread::yield();
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_TRUE(port->close());
  // If the read hangs, a byte from the far end frees the thread so reader.get() can return instead
  // of blocking the test.
  if (reader.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
    ADD_FAILURE() << "the read did not end";
    send("x");
  }
  // The ended read returns 0 and records the invalid-handle error on the stream.
  EXPECT_EQ(reader.get(), 0);
  EXPECT_EQ(errorText(*stream), u"The handle is invalid.");
}

// The stream reaches the handle only through the open port: after the port
// closed, every operation fails without touching the old handle.
TEST_F(SerialPortTest, StreamOperationsAfterThePortClosedFail) {
  Held<SerialStream> stream = openWithStream();
  ASSERT_NE(stream.get(), nullptr);
  port->close();
  char byte;
  EXPECT_EQ(stream->read(&byte, 1), 0);
  EXPECT_EQ(errorText(*stream), u"The handle is invalid.");
  // Clears the recorded error so each later check sees only its own failure.
  stream->error.setRecord(nullptr);
  EXPECT_FALSE(stream->write("x", 1));
  EXPECT_EQ(errorText(*stream), u"The handle is invalid.");
  stream->error.setRecord(nullptr);
  EXPECT_FALSE(stream->flush());
  EXPECT_EQ(errorText(*stream), u"The handle is invalid.");
  // Purge still answers true after the close, while configure fails.
  EXPECT_TRUE(port->purge(PURGE_RXCLEAR));
  EXPECT_FALSE(port->configure(0));
}

TEST_F(SerialPortTest, OnePortHasOneStream) {
  Held<SerialStream> stream = openWithStream();
  ASSERT_NE(stream.get(), nullptr);
  Held<SerialStream> again(port->openStream());
  // A second openStream returns the same stream object.
  EXPECT_EQ(again.get(), stream.get());
  // Closing the stream closes the port; a second close is harmless.
  EXPECT_TRUE(stream->closeOnce());
  EXPECT_TRUE(port->isClosed());
  EXPECT_TRUE(stream->closeOnce());
  EXPECT_TRUE(port->close());
}

TEST_F(SerialPortTest, NoStreamForAClosedPort) {
  // A port that was never opened has no stream and records "Port not connected."
  EXPECT_EQ(port->openStream(), nullptr);
  EXPECT_EQ(portError(*port), u"Port not connected.");
  ASSERT_TRUE(openOn(*port));
  port->close();
  EXPECT_EQ(port->openStream(), nullptr);
  EXPECT_EQ(portError(*port), u"Port not connected.");
}

// A port that reports its destruction.
class WatchedPort : public SerialPort {
 public:
  explicit WatchedPort(std::atomic<int>& destroyed) : destroyed_(destroyed) {}
  // Counts destruction so the test sees when the port is really gone.
  ~WatchedPort() override { ++destroyed_; }

 private:
  std::atomic<int>& destroyed_;
};

TEST_F(SerialPortTest, ThePortAndItsStreamGoTogetherOnceNothingHoldsThem) {
  std::atomic<int> destroyed{0};
  auto* watched = new WatchedPort(destroyed);
  ASSERT_TRUE(openOn(*watched));
  SerialStream* stream = watched->openStream();
  ASSERT_NE(stream, nullptr);
  stream->closeOnce();
  stream->dropRef();
  collectCyclesOnce();
  // Closing and dropping the stream leaves the port alive, because the test still holds it through
  // watched.
  EXPECT_EQ(destroyed.load(), 0);
  watched->dropRef();
  // Once the test's last reference is gone, one collectCyclesOnce pass destroys the port.
  collectCyclesOnce();
  EXPECT_EQ(destroyed.load(), 1);
}

}  // namespace
}  // namespace ixo
