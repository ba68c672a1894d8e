#pragma once
// The serial ports present on the machine, for the user to choose the scanner's port.

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct SerialPortInfo {
    std::string name;        // what SerialPort::open takes: COM3, /dev/ttyUSB0
    std::string description; // the device's own name, empty when the system gives none
    std::int32_t vid = -1;   // USB vendor id, -1 when not found
    std::int32_t pid = -1;   // USB product id, -1 when not found
};

// In the order the system lists the devices.
std::vector<SerialPortInfo> listSerialPorts();

} // namespace platform
