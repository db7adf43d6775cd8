// Serial ports: a port opened by a device name ("COM", the number, ":"),
// configured through the DCB and the time-outs, and read and written through
// one byte stream per port. The port and its stream hold each other through
// partnered tracked references, so the cycle collector reclaims the pair
// once nothing else holds either.
//
// Locks: every system call on the port's handle is made under the port's
// I/O lock, and only after the closed flag, checked under that lock, said
// the port is open; close sets the flag first and then closes the handle
// under the same lock. So no operation reaches a handle after the port
// closed it, and a read that polls on another thread stops at its next
// poll. The port's monitor guards the closed flag and the making of the
// stream; it is taken inside the I/O lock, never around it.
#pragma once
#include <atomic>
#include <cstdint>

#include "platform/buffer.h"
#include "platform/error_text.h"
#include "platform/lock.h"
#include "platform/monitor.h"
#include "platform/ref_object.h"
#include "platform/stream.h"
#include "platform/string.h"
#include "platform/tracked_ref.h"
#include "win32/types.h"

namespace ixo {

// What the open native asks for.
struct SerialOpenRequest {
  TextBuffer deviceName;
  // 0 asks for 9600, which open then writes back here.
  int32_t baudRate = 0;
  // 1 odd, 2 even, 3 mark, 4 space; anything else no parity.
  int32_t parity = 0;
  int32_t dataBits = 8;
  // 1 one stop bit, 2 two; anything else keeps the device's setting.
  int32_t stopBits = 1;
  // SerialPort::configure's flags; -1 leaves RTS/CTS hand-shaking alone on.
  int32_t flowFlags = -1;
  // Discard whatever the device holds in its queues after opening.
  bool purge = false;
};

// True when the device opens for reading and writing (it is closed again
// at once).
bool probeDevice(WideView name);
// Appends the device name of port n: "COM", n in decimal, ":".
void serialPortName(int32_t number, TextBuffer& out);

class SerialStream;

class SerialPort : public RefObject {
 public:
  // configure's flag bits.
  enum FlowFlags : int32_t { hardwareFlow = 1, softwareFlow = 2, dsrDtrFlow = 4 };

  // Not open: the closed flag is set until open succeeds.
  SerialPort();

  // Opens and sets up the device: time-outs of 10 ms for reads and 1 ms for
  // writes, the request's line settings with RTS/CTS hand-shaking, then the
  // request's flow flags and purge. False with the system's text ("Can't
  // open serial port!" when it has none). A port is opened once.
  bool open(SerialOpenRequest& request);
  // Sets the flow control (FlowFlags, or -1 for RTS/CTS hand-shaking only);
  // true when the device took it, false for a closed port.
  bool configure(int32_t flags);
  // PurgeComm with the flags; true at once for a closed port.
  bool purge(DWORD flags);
  // Sets the closed flag (for good) and closes the handle the first time.
  // Always true.
  bool close();
  // The port's one stream, made on the first request (a new counted
  // reference for the caller); null with "Port not connected." when there
  // is none yet and the port is closed.
  SerialStream* openStream();
  bool isClosed();
  // Called by an operation between its attempts, so that operations waiting
  // for the I/O lock (a write while a read polls) get it.
  void letWaitersIn();

  ErrorText error;
  // Holds the stream once there is one.
  TrackedRef streamRef;
  // Its flag byte is the closed flag.
  Monitor monitor;
  // Written under the I/O lock; INVALID_HANDLE_VALUE when not open.
  HANDLE handle = INVALID_HANDLE_VALUE;
  EventLock ioLock;
  // Operations waiting to enter the I/O lock.
  std::atomic<int32_t> ioWaiters{0};
};

// The byte stream of a port. It reaches the handle only through its port,
// under the port's I/O lock and while the port is open, so a read or write
// after the port closed fails with the system's text for an invalid handle.
class SerialStream : public Stream {
 public:
  // Made by SerialPort::openStream, which pairs the two.
  explicit SerialStream(SerialPort* port) : port_(port) {}

  // Closes the port; both objects stay.
  bool close() override;
  // Polls the port (every 10 ms, the port's read time-out) until at least
  // one byte arrived; -1 for n <= 0 and when the line has ended, 0 with the
  // system's text ("Error reading serial port.") for a failure, which is
  // what a closed port gives.
  int32_t readRaw(void* buffer, int32_t n) override;
  // Writes until all n bytes went, as much as fits at a time; false with the
  // system's text ("Error writing serial port.").
  bool writeRaw(const void* buffer, int32_t n) override;
  // Waits until the output has been sent; false with the system's text
  // ("Error flushing serial port.").
  bool flush() override;
  bool canRead() override { return true; }
  bool canWrite() override { return true; }

  // Holds the port.
  TrackedRef portRef;

 private:
  // The object portRef holds, which lives as long as this stream.
  SerialPort* port_;
};

}  // namespace ixo
