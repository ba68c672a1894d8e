#pragma once
// A serial port for a code scanner: opened exclusively, 9600 baud, 8 data bits, no parity, one stop bit,
// no flow control, DTR and RTS held on, both buffers purged once configured. Reads take one byte at a time
// with a time-out of their own.

#include "platform/serial_system.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

namespace platform {

// Open codes: the system's error code is added to the last two.
inline constexpr std::int32_t kSerialOpened = 0;
inline constexpr std::int32_t kSerialCannotOpen = 9000;
inline constexpr std::int32_t kSerialStateUnreadable = 10000;
inline constexpr std::int32_t kSerialStateRefused = 11000;

struct SerialOpenResult {
    std::int32_t code = kSerialOpened;
    std::string failure; // the call that failed and the system's error text, for the log
};

enum class SerialRead { Byte, Nothing, Failed };

class SerialPort {
public:
    // A closed port that will make its system calls through `calls`.
    explicit SerialPort(std::shared_ptr<const SerialSystem> calls);
    ~SerialPort();
    SerialPort(SerialPort&& other) noexcept;
    SerialPort& operator=(SerialPort&& other) noexcept;
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    // Opens the device named exactly so (COM3, /dev/ttyUSB0) and configures it. Refused while another
    // process holds it. On failure the port stays closed.
    SerialOpenResult open(const std::string& name);
    // Waits at most `timeout` for one byte. Nothing when none came in time; Failed when the device broke
    // down or hung up.
    SerialRead readByte(std::chrono::milliseconds timeout, unsigned char& byte);
    // Closing a closed port does nothing.
    void close() noexcept;
    bool isOpen() const { return handle_ != kClosed; }

private:
    // A file descriptor or a HANDLE; -1 is invalid for both.
    static constexpr std::intptr_t kClosed = -1;
    std::shared_ptr<const SerialSystem> calls_;
    std::intptr_t handle_ = kClosed;
};

} // namespace platform
