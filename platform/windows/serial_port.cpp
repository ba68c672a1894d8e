/*
 * Opens a serial port at 9600 baud, 8N1, with no flow control, and reads it one byte at a time.
 * Every system call goes through a SerialSystem table, which systemSerialCalls fills with the real
 * calls. open() closes any earlier port, then sets buffers, line settings and a time-out and
 * discards pending data. A failed step closes the port again and returns a code plus the failing
 * call's text. readByte() sets its own total time-out before each read.
 */
#include "platform/serial_port.h"

#include "platform/windows/serial_system.h"
#include "platform/windows/text.h"

#include <windows.h>

#include <algorithm>

namespace platform {

namespace {

constexpr DWORD kDriverBufferSize = 4096;
// A short time-out set at opening; each readByte replaces it with its own.
constexpr DWORD kReadTimeoutAfterOpening = 100;
constexpr DWORD kWriteTimeout = 5000;

HANDLE handleOf(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

std::string failureText(const char* call, DWORD error)
{
    return std::string(call) + ": error " + std::to_string(error);
}

// Every read waits at most `readTotal` milliseconds for its bytes.
bool setReadTimeout(const SerialSystem& system, HANDLE port, DWORD readTotal)
{
    COMMTIMEOUTS timeouts{};
    // With interval and multiplier at zero, a read returns when its byte arrives or after
    // readTotal milliseconds with whatever it has.
    timeouts.ReadIntervalTimeout = 0;
    timeouts.ReadTotalTimeoutMultiplier = 0;
    timeouts.ReadTotalTimeoutConstant = readTotal;
    timeouts.WriteTotalTimeoutMultiplier = 0;
    timeouts.WriteTotalTimeoutConstant = kWriteTimeout;
    return system.setCommTimeouts(port, &timeouts) != 0;
}

// 9600 baud, 8N1, no flow control, DTR and RTS on; the binary flag stays as the driver has it.
void configure(DCB& dcb)
{
    dcb.BaudRate = CBR_9600;
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    dcb.fParity = FALSE;
    dcb.fOutxCtsFlow = FALSE;
    dcb.fOutxDsrFlow = FALSE;
    dcb.fOutX = FALSE;
    dcb.fInX = FALSE;
    dcb.fDtrControl = DTR_CONTROL_ENABLE;
    dcb.fRtsControl = RTS_CONTROL_ENABLE;
}

} // namespace

std::shared_ptr<SerialSystem> systemSerialCalls()
{
    return std::make_shared<SerialSystem>(SerialSystem{CreateFileW, SetupComm, GetCommState, SetCommState,
                                                       SetCommTimeouts, PurgeComm, ReadFile, CloseHandle});
}

SerialOpenResult SerialPort::open(const std::string& name)
{
    close();
    const SerialSystem& system = *calls_;
    // Share mode 0 opens the port exclusively.
    HANDLE port = system.createFile(windows::widen(name).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
    if (port == INVALID_HANDLE_VALUE)
        return {kSerialCannotOpen, failureText("CreateFile", GetLastError())};
    handle_ = reinterpret_cast<std::intptr_t>(port);

    // A refused buffer size does not fail the opening.
    system.setupComm(port, kDriverBufferSize, kDriverBufferSize);
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (!system.getCommState(port, &dcb)) {
        const DWORD error = GetLastError();
        close();
        // The code is the base plus the system's error number, so ERROR_ACCESS_DENIED (5) gives
        // kSerialStateUnreadable + 5.
        return {kSerialStateUnreadable + static_cast<std::int32_t>(error), failureText("GetCommState", error)};
    }
    configure(dcb);
    if (!system.setCommState(port, &dcb)) {
        const DWORD error = GetLastError();
        close();
        return {kSerialStateRefused + static_cast<std::int32_t>(error), failureText("SetCommState", error)};
    }
    setReadTimeout(system, port, kReadTimeoutAfterOpening);
    system.purgeComm(port, PURGE_TXCLEAR | PURGE_RXCLEAR);
    return {};
}

SerialRead SerialPort::readByte(std::chrono::milliseconds timeout, unsigned char& byte)
{
    if (!isOpen())
        return SerialRead::Failed;
    const SerialSystem& system = *calls_;
    HANDLE port = handleOf(handle_);
    // MAXDWORD has a meaning of its own in the time-outs.
    const auto total = std::clamp<std::chrono::milliseconds::rep>(timeout.count(), 0, MAXDWORD - 1);
    if (!setReadTimeout(system, port, static_cast<DWORD>(total)))
        return SerialRead::Failed;
    DWORD count = 0;
    if (!system.readFile(port, &byte, 1, &count, nullptr))
        return SerialRead::Failed;
    // A read that times out succeeds with count 0, which is reported as Nothing rather than
    // Failed.
    return count == 1 ? SerialRead::Byte : SerialRead::Nothing;
}

void SerialPort::close() noexcept
{
    if (!isOpen())
        return;
    calls_->closeHandle(handleOf(handle_));
    // Marked closed, so a second close does nothing.
    handle_ = kClosed;
}

} // namespace platform
