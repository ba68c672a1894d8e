#include "platform/linux/sysfs_serial_ports.h"

#include "platform/environment.h"
#include "platform/usb_ids.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <fstream>
#include <optional>
#include <string_view>
#include <utility>

namespace fs = std::filesystem;

namespace platform {

namespace {

constexpr std::array<std::string_view, 3> kPortKinds = {"ttyUSB", "ttyACM", "ttyS"};
constexpr std::string_view kBuiltInKind = "ttyS";

// Where a tty stands in the list: its kind, then its number; none for ttys that are no serial port.
using PortKey = std::pair<std::size_t, unsigned long>;

std::optional<PortKey> portKey(std::string_view name)
{
    for (std::size_t kind = 0; kind < kPortKinds.size(); ++kind) {
        if (!name.starts_with(kPortKinds[kind]))
            continue;
        const std::string_view digits = name.substr(kPortKinds[kind].size());
        unsigned long number = 0;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
        if (digits.empty() || error != std::errc() || end != digits.data() + digits.size())
            return std::nullopt;
        return PortKey{kind, number};
    }
    return std::nullopt;
}

// The first line of a sysfs attribute, none when it cannot be read.
std::optional<std::string> attribute(const fs::path& file)
{
    std::ifstream in(file);
    std::string line;
    if (!in || !std::getline(in, line))
        return std::nullopt;
    return line;
}

// The 8250 driver registers every possible built-in port; only those with a UART have a type.
bool builtInPortPresent(const fs::path& tty)
{
    const auto type = attribute(tty / "type");
    return type && !type->empty() && *type != "0";
}

bool hasDevice(const fs::path& tty, std::string_view name)
{
    std::error_code error;
    if (!fs::exists(tty / "device", error))
        return false;
    return !name.starts_with(kBuiltInKind) || builtInPortPresent(tty);
}

// The USB device the tty belongs to: the first folder above its device that has a vendor id.
std::optional<fs::path> usbDeviceOf(const fs::path& tty, const fs::path& sysfsRoot)
{
    std::error_code error;
    const fs::path top = fs::canonical(sysfsRoot, error);
    if (error)
        return std::nullopt;
    fs::path folder = fs::canonical(tty / "device", error);
    if (error)
        return std::nullopt;
    for (; folder != folder.parent_path(); folder = folder.parent_path()) {
        const fs::path inside = folder.lexically_relative(top);
        if (inside.empty() || inside == "." || *inside.begin() == "..")
            break;
        if (fs::exists(folder / "idVendor", error))
            return folder;
    }
    return std::nullopt;
}

SerialPortInfo describe(const fs::path& tty, const std::string& name, const fs::path& sysfsRoot)
{
    SerialPortInfo port;
    port.name = "/dev/" + name;
    if (const auto usb = usbDeviceOf(tty, sysfsRoot)) {
        port.description = attribute(*usb / "product").value_or("");
        port.vid = hexNumberAfter(attribute(*usb / "idVendor").value_or(""), "");
        port.pid = hexNumberAfter(attribute(*usb / "idProduct").value_or(""), "");
    }
    return port;
}

} // namespace

std::vector<SerialPortInfo> listSerialPortsInSysfs(const fs::path& sysfsRoot)
{
    const fs::path ttys = sysfsRoot / "class" / "tty";
    std::vector<std::pair<PortKey, SerialPortInfo>> found;
    std::error_code error;
    for (fs::directory_iterator entry(ttys, error), end; !error && entry != end; entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        const auto key = portKey(name);
        if (key && hasDevice(entry->path(), name))
            found.emplace_back(*key, describe(entry->path(), name, sysfsRoot));
    }
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

    std::vector<SerialPortInfo> ports;
    for (auto& [key, port] : found)
        ports.push_back(std::move(port));
    return ports;
}

// Where SYSFS_PATH says, as libsysfs reads it: a tree of another root (a container's, a test's).
std::vector<SerialPortInfo> listSerialPorts()
{
    return listSerialPortsInSysfs(environmentVariable("SYSFS_PATH").value_or("/sys"));
}

} // namespace platform
