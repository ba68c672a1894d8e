#include "tests/support/pseudo_terminal.h"

#include <pty.h>
#include <unistd.h>

#include <stdexcept>
#include <thread>

namespace testing_support {

namespace {

// Far longer than the few system calls between the configuration and the purge.
constexpr std::chrono::milliseconds kPurgeMargin{300};
constexpr std::chrono::milliseconds kPollInterval{10};

bool configuredAsScanner(const termios& settings)
{
    return cfgetispeed(&settings) == B9600 && (settings.c_lflag & ICANON) == 0;
}

} // namespace

PseudoTerminal::PseudoTerminal()
{
    int slave = -1;
    char name[256] = {};
    if (openpty(&master_, &slave, name, nullptr, nullptr) != 0)
        throw std::runtime_error("openpty failed");
    // The code under test opens the slave itself; the master keeps the pair alive.
    ::close(slave);
    port_ = name;
}

PseudoTerminal::~PseudoTerminal() { hangUp(); }

termios PseudoTerminal::settings() const
{
    // The master reports the slave's settings.
    termios settings{};
    if (tcgetattr(master_, &settings) != 0)
        throw std::runtime_error("tcgetattr on the master failed");
    return settings;
}

bool PseudoTerminal::waitUntilConfigured(std::chrono::milliseconds limit) const
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!configuredAsScanner(settings())) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(kPollInterval);
    }
    std::this_thread::sleep_for(kPurgeMargin);
    return true;
}

void PseudoTerminal::send(const std::string& bytes) const
{
    if (::write(master_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        throw std::runtime_error("write to the master failed");
}

void PseudoTerminal::hangUp()
{
    if (master_ >= 0) {
        ::close(master_);
        master_ = -1;
    }
}

} // namespace testing_support
