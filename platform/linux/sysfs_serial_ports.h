#pragma once
#include "platform/serial_ports.h"

#include <filesystem>

namespace platform {

// The serial ports a sysfs tree shows ("/sys" on a running system): ttyUSB* and ttyACM* with a device
// behind them, and ttyS* whose UART is present. Each is named by its /dev path and described by the USB
// device it belongs to, if any. Ordered by kind (USB, ACM, built-in), then number.
std::vector<SerialPortInfo> listSerialPortsInSysfs(const std::filesystem::path& sysfsRoot);

} // namespace platform
