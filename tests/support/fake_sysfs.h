#pragma once
// A sysfs tree of the test's own, as the kernel shows it: /class/tty/<name> with a "device" link into
// /devices. The plug-in reads it where SYSFS_PATH says; the serial port list of a test is the one it made.

#include "tests/support/temp_dir.h"

#include <filesystem>
#include <optional>
#include <string>

namespace testing_support {

class FakeSysfs {
public:
    const std::filesystem::path& root() const { return dir_.path(); }

    // A USB device with its attributes (an empty text leaves the attribute out); answers its folder.
    std::filesystem::path usbDevice(const std::string& path, const std::string& vendor, const std::string& product,
                                    const std::string& productName);
    // A tty whose device is `device` (none: no device behind it), with its "type" when given.
    void tty(const std::string& name, const std::optional<std::filesystem::path>& device,
             const std::string& type = "");
    std::filesystem::path platformDevice(const std::string& path) const { return dir_ / ("devices/" + path); }

    // Ports of every kind, and ttys that are none: listed, they are tests/data/serial/port_list.json
    // (/dev/ttyUSB0, /dev/ttyACM0, /dev/ttyS2, /dev/ttyS10).
    void addPortsOfEveryKind();

private:
    TempDir dir_{"kavo-sysfs"};
};

} // namespace testing_support
