// The serial port on POSIX systems, on a pseudo-terminal, and with failing system calls.

#include "core/process.h"
#include "platform/linux/serial_system.h"
#include "platform/serial_port.h"
#include "tests/support/pseudo_terminal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <sys/ioctl.h>
#include <vector>

namespace {

using namespace std::chrono_literals;
using platform::SerialPort;
using platform::SerialRead;
using testing_support::PseudoTerminal;

// A port making the process's system calls, as command 30 opens one.
SerialPort processPort() { return SerialPort(core::process().serialCalls); }

// Opening the port sets the line, and the test reads it back from the far side of the
// pseudo-terminal: 9600 baud both ways and raw input with no echo, canonical mode or signals. The
// mask of size, parity, stop-bit and hardware-flow bits must equal CS8 alone, so this means 8 data
// bits, no parity, one stop bit and no RTS/CTS.
TEST(SerialPort, ConfiguresTheLineForAScanner)
{
    PseudoTerminal scanner;
    SerialPort port = processPort();
    ASSERT_EQ(port.open(scanner.port()).code, platform::kSerialOpened);

    const termios settings = scanner.settings();
    EXPECT_EQ(cfgetispeed(&settings), B9600);
    EXPECT_EQ(cfgetospeed(&settings), B9600);
    EXPECT_EQ(settings.c_cflag & (CSIZE | PARENB | CSTOPB | CRTSCTS), static_cast<tcflag_t>(CS8));
    EXPECT_NE(settings.c_cflag & CLOCAL, 0u) << "modem lines ignored";
    EXPECT_EQ(settings.c_iflag & (IXON | IXOFF | ICRNL | IGNCR | INLCR | ISTRIP), 0u) << "bytes pass unchanged";
    EXPECT_EQ(settings.c_lflag & (ICANON | ECHO | ISIG), 0u);
}

TEST(SerialPort, ReadsOneByteAtATime)
{
    PseudoTerminal scanner;
    SerialPort port = processPort();
    ASSERT_EQ(port.open(scanner.port()).code, platform::kSerialOpened);
    unsigned char byte = 0;
    // An idle line reports Nothing both for a zero wait and for a 20 ms wait.
    EXPECT_EQ(port.readByte(0ms, byte), SerialRead::Nothing);
    EXPECT_EQ(port.readByte(20ms, byte), SerialRead::Nothing);

    // Each sent byte comes back from its own call and in order, and the carriage return arrives as
    // '\r' because input translation is off. The 20 ms read that follows shows the line is empty
    // again.
    scanner.send("A\r");
    ASSERT_EQ(port.readByte(5000ms, byte), SerialRead::Byte);
    EXPECT_EQ(byte, 'A');
    ASSERT_EQ(port.readByte(5000ms, byte), SerialRead::Byte);
    EXPECT_EQ(byte, '\r');
    EXPECT_EQ(port.readByte(20ms, byte), SerialRead::Nothing);

    // Once the far side hangs up, the read reports Failed, which tells a lost line apart from an
    // idle one.
    scanner.hangUp();
    EXPECT_EQ(port.readByte(5000ms, byte), SerialRead::Failed);
}

// A second SerialPort on the same device is refused and stays closed while the first holds it, and
// it can open the device once the first is closed.
TEST(SerialPort, IsNotSharedWhileOpen)
{
    PseudoTerminal scanner;
    SerialPort first = processPort();
    ASSERT_EQ(first.open(scanner.port()).code, platform::kSerialOpened);
    SerialPort second = processPort();
    EXPECT_EQ(second.open(scanner.port()).code, platform::kSerialCannotOpen);
    EXPECT_FALSE(second.isOpen());

    first.close();
    EXPECT_EQ(second.open(scanner.port()).code, platform::kSerialOpened);
}

// A path that does not exist gives the plain kSerialCannotOpen, with a failure text that names the
// open call. A later stage adds errno to its base code: for /dev/null this is
// kSerialStateUnreadable + ENOTTY.
TEST(SerialPort, OpenCodes)
{
    SerialPort port = processPort();
    const auto missing = port.open("/dev/kavo-no-such-port");
    EXPECT_EQ(missing.code, platform::kSerialCannotOpen);
    EXPECT_NE(missing.failure.find("open"), std::string::npos) << missing.failure;
    // Not a terminal: its state cannot be read.
    EXPECT_EQ(port.open("/dev/null").code, platform::kSerialStateUnreadable + ENOTTY);
    EXPECT_FALSE(port.isOpen());
}

// Replaces calls of the port's system table for one test and records the descriptors closed and the
// exclusive-mode requests.
class FailingSystem : public ::testing::Test {
protected:
    // Keeps a copy of the process's call table, then swaps close and ioctl for wrappers that
    // record their argument and forward to that copy. The lambdas capture nothing, so they reach
    // the fixture only through the static active_.
    FailingSystem() : saved_(*core::process().serialCalls)
    {
        // Must be set before any wrapped call can run, since both wrappers dereference it.
        active_ = this;
        platform::SerialSystem& calls = *core::process().serialCalls;
        calls.close = [](int fd) {
            active_->closed.push_back(fd);
            return active_->saved_.close(fd);
        };
        calls.ioctl = [](int fd, unsigned long request, void* argument) {
            active_->requests.push_back(request);
            return active_->saved_.ioctl(fd, request, argument);
        };
    }
    // resetProcess drops the wrappers and any call a test replaced, so the next test sees the
    // system's table.
    ~FailingSystem() override
    {
        core::resetProcess();
        active_ = nullptr;
    }

    std::vector<int> closed;
    std::vector<unsigned long> requests;
    PseudoTerminal scanner;

private:
    // Only one fixture may be live at a time, because every wrapper goes through this single
    // pointer.
    static inline FailingSystem* active_ = nullptr;
    // Holds the calls as they were before the wrappers went in, so the wrappers still reach the
    // real close and ioctl.
    platform::SerialSystem saved_;
};

// When tcsetattr fails with EIO, the code is kSerialStateRefused + EIO and the failure text begins
// with "tcsetattr: ". The descriptor is closed exactly once.
TEST_F(FailingSystem, RefusedSettingsCloseThePort)
{
    core::process().serialCalls->tcsetattr = [](int, int, const termios*) {
        errno = EIO;
        return -1;
    };
    SerialPort port = processPort();
    const auto result = port.open(scanner.port());
    EXPECT_EQ(result.code, platform::kSerialStateRefused + EIO);
    EXPECT_EQ(result.failure.rfind("tcsetattr: ", 0), 0u) << result.failure;
    EXPECT_FALSE(port.isOpen());
    EXPECT_EQ(closed.size(), 1u);
    // The exclusive mode it took is given back.
    EXPECT_EQ(std::count(requests.begin(), requests.end(), TIOCNXCL), 1);
}

TEST_F(FailingSystem, ALockHeldElsewhereIsLeftAlone)
{
    // If the lock is already held, open ends with kSerialCannotOpen and one close, and no ioctl is
    // issued at all. So the lock is tried before exclusive mode is requested.
    core::process().serialCalls->flock = [](int, int) {
        errno = EWOULDBLOCK;
        return -1;
    };
    SerialPort port = processPort();
    EXPECT_EQ(port.open(scanner.port()).code, platform::kSerialCannotOpen);
    EXPECT_EQ(closed.size(), 1u);
    // The holder's exclusive mode is not ours to clear.
    EXPECT_TRUE(requests.empty());
}

TEST_F(FailingSystem, AReadErrorIsAFailure)
{
    SerialPort port = processPort();
    ASSERT_EQ(port.open(scanner.port()).code, platform::kSerialOpened);
    // poll is replaced only after a successful open, so the failure hits the read alone. A failing
    // poll reports Failed, not Nothing.
    core::process().serialCalls->poll = [](pollfd*, nfds_t, int) {
        errno = ENOMEM;
        return -1;
    };
    unsigned char byte = 0;
    EXPECT_EQ(port.readByte(1000ms, byte), SerialRead::Failed);
}

// The calls a test changed belong to the process it changed them in: a fresh process makes the system's.
TEST(SerialPort, AFreshProcessMakesTheSystemsCalls)
{
    // This test changes the table without a fixture, so it calls resetProcess itself. The open
    // after the reset shows that the fresh process uses the system's open again.
    core::process().serialCalls->open = [](const char*, int) {
        errno = EACCES;
        return -1;
    };
    PseudoTerminal scanner;
    EXPECT_EQ(processPort().open(scanner.port()).code, platform::kSerialCannotOpen);
    core::resetProcess();
    SerialPort port = processPort();
    EXPECT_EQ(port.open(scanner.port()).code, platform::kSerialOpened);
}

} // namespace
