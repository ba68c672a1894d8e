#include "platform/serial_port.h"

#include "platform/linux/serial_system.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <system_error>
#include <unistd.h>

namespace platform {

std::shared_ptr<SerialSystem> systemSerialCalls()
{
    return std::make_shared<SerialSystem>(SerialSystem{
        [](const char* path, int flags) { return ::open(path, flags); },
        ::close,
        ::flock,
        [](int fd, unsigned long request, void* argument) { return ::ioctl(fd, request, argument); },
        ::tcgetattr,
        ::tcsetattr,
        ::tcflush,
        ::poll,
        ::read,
    });
}

namespace {

std::string failureText(const char* call, int error)
{
    return std::string(call) + ": " + std::generic_category().message(error);
}

// 9600 baud, 8N1, raw bytes both ways, modem lines ignored, no flow control; reads return at once.
void configure(termios& settings)
{
    settings.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON |
                                               IXOFF | IXANY | INPCK);
    settings.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    settings.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    settings.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB);
#ifdef CRTSCTS
    settings.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS);
#endif
    settings.c_cflag |= CS8 | CREAD | CLOCAL;
    settings.c_cc[VMIN] = 0;
    settings.c_cc[VTIME] = 0;
    cfsetispeed(&settings, B9600);
    cfsetospeed(&settings, B9600);
}

int pollTimeout(std::chrono::steady_clock::time_point deadline)
{
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    return static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(left, 0, INT_MAX));
}

} // namespace

SerialOpenResult SerialPort::open(const std::string& name)
{
    close();
    const SerialSystem& system = *calls_;
    // Non-blocking, so that a port waiting for its carrier does not hold the open.
    const int fd = system.open(name.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return {kSerialCannotOpen, failureText("open", errno)};
    // Until the port is ours alone, a failure must not touch what another holder set on it.
    const auto refuse = [&](const char* call, std::int32_t code, bool addError) {
        const int error = errno;
        system.close(fd);
        return SerialOpenResult{addError ? code + error : code, failureText(call, error)};
    };

    // Not shared: the lock keeps out every program that takes it (root included), TIOCEXCL the others.
    if (system.flock(fd, LOCK_EX | LOCK_NB) != 0)
        return refuse("flock", kSerialCannotOpen, false);
    termios settings{};
    if (system.tcgetattr(fd, &settings) != 0)
        return refuse("tcgetattr", kSerialStateUnreadable, true);
    if (system.ioctl(fd, TIOCEXCL, nullptr) != 0)
        return refuse("ioctl(TIOCEXCL)", kSerialCannotOpen, false);
    handle_ = fd;

    configure(settings);
    if (system.tcsetattr(fd, TCSANOW, &settings) != 0) {
        const int error = errno;
        close();
        return {kSerialStateRefused + error, failureText("tcsetattr", error)};
    }
    // Pseudo-terminals and some adapters have no modem lines.
    int lines = TIOCM_DTR | TIOCM_RTS;
    system.ioctl(fd, TIOCMBIS, &lines);
    system.tcflush(fd, TCIOFLUSH);
    return {};
}

SerialRead SerialPort::readByte(std::chrono::milliseconds timeout, unsigned char& byte)
{
    if (!isOpen())
        return SerialRead::Failed;
    const SerialSystem& system = *calls_;
    const int fd = static_cast<int>(handle_);
    const auto deadline = std::chrono::steady_clock::now() + std::max(timeout, std::chrono::milliseconds(0));
    for (;;) {
        pollfd wanted{fd, POLLIN, 0};
        const int ready = system.poll(&wanted, 1, pollTimeout(deadline));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0 || (wanted.revents & (POLLERR | POLLNVAL)))
            return SerialRead::Failed;
        if (ready == 0)
            return SerialRead::Nothing;
        const ssize_t count = system.read(fd, &byte, 1);
        if (count == 1)
            return SerialRead::Byte;
        // Woken without data: wait again for what is left of the time-out.
        if (count < 0 && (errno == EAGAIN || errno == EINTR)) {
            if (pollTimeout(deadline) == 0)
                return SerialRead::Nothing;
            continue;
        }
        return SerialRead::Failed; // hung up (0) or broken
    }
}

void SerialPort::close() noexcept
{
    if (!isOpen())
        return;
    const SerialSystem& system = *calls_;
    const int fd = static_cast<int>(handle_);
    system.ioctl(fd, TIOCNXCL, nullptr);
    system.close(fd);
    handle_ = kClosed;
}

} // namespace platform
