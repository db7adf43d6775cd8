// Serial natives: the nine natives of the class library's serial port
// (ixo/comm/Serial_b) over the platform's SerialPort (platform/
// serial_port.h). Every one runs as a blocking call through one handler
// class, even those that cannot block, so the device is only ever touched
// on a worker.
//
// The port object keeps the peer id of its SerialPort (kSerialPort) in
// field 1; the stream native hands out the port's one stream as a stream
// peer (kStream), a new id for every call.
//
// Only port names reach the device: "COM", a decimal number from 1 and an
// optional ":" (any case). Any other name is refused before anything is
// opened, since the platform would open any path.
#pragma once
#include <cstdint>

#include "platform/string.h"
#include "vm/classes/native_binding.h"

namespace ixo {

// The ports the list probes: COM1: to COM9:.
constexpr int32_t kSerialMaxPorts = 9;

NativeRows serialNatives();

// Whether the text is a port name: COM<n> or COM<n>: with n from 1.
bool isSerialPortName(WideView name);

}  // namespace ixo
