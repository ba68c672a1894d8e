/*
 * Construction and moves of SerialPort: each port owns one handle, closed when destroyed or
 * replaced, while the table of calls is shared.
 */
#include "platform/serial_port.h"

#include <utility>

namespace platform {

SerialPort::SerialPort(std::shared_ptr<const SerialSystem> calls) : calls_(std::move(calls)) {}

SerialPort::~SerialPort() { close(); }

// The moved-from port is left closed, so its destructor closes nothing.
SerialPort::SerialPort(SerialPort&& other) noexcept
    : calls_(other.calls_), handle_(std::exchange(other.handle_, kClosed))
{
}

SerialPort& SerialPort::operator=(SerialPort&& other) noexcept
{
    if (this != &other) {
        close();
        calls_ = other.calls_;
        handle_ = std::exchange(other.handle_, kClosed);
    }
    return *this;
}

} // namespace platform
