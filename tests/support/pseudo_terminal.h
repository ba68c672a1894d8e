#pragma once
// A pseudo-terminal pair standing for a serial scanner: the code under test opens the slave by its path,
// the test plays the scanner on the master.

#include <termios.h>

#include <chrono>
#include <filesystem>
#include <string>

namespace testing_support {

class PseudoTerminal {
public:
    PseudoTerminal();
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    // The slave's device path (/dev/pts/N).
    const std::filesystem::path& port() const { return port_; }
    // The slave's settings, as the port's user left them.
    termios settings() const;
    // Waits until someone configured the slave as a scanner's port (raw, 9600 baud) and then a little
    // longer, for the purge that follows the configuration. False when nobody did within `limit`.
    bool waitUntilConfigured(std::chrono::milliseconds limit) const;
    // Sends bytes as the scanner would.
    void send(const std::string& bytes) const;
    // Hangs up: the slave's reader sees the line drop.
    void hangUp();

private:
    int master_ = -1;
    std::filesystem::path port_;
};

} // namespace testing_support
