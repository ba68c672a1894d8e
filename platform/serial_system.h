#pragma once
// The system calls of the serial ports, in one table a test can change to make one of them fail. The
// table's fields are the system's: platform/linux/serial_system.h or platform/windows/serial_system.h.
// The process keeps the table (core::Process) and hands it to every port it opens.

#include <memory>

namespace platform {

struct SerialSystem;

// A new table of the system's own calls.
std::shared_ptr<SerialSystem> systemSerialCalls();

} // namespace platform
