/*
 * Lists the serial ports present in the Ports device class, with display names and USB vendor and
 * product ids. Each device's PortName registry value picks out the COM ports. The friendly name
 * and first hardware id come from the device's registry properties, and the ids are parsed from
 * that hardware id, -1 when absent.
 */
#include "platform/serial_ports.h"

#include "platform/usb_ids.h"
#include "platform/windows/text.h"

#include <windows.h>

#include <setupapi.h>

#include <cstring>
#include <iterator>
#include <optional>

namespace platform {

namespace {

// The Ports device class, {4D36E978-E325-11CE-BFC1-08002BE10318}.
constexpr GUID kPortsClass = {0x4D36E978, 0xE325, 0x11CE, {0xBF, 0xC1, 0x08, 0x00, 0x2B, 0xE1, 0x03, 0x18}};

// Sizes in bytes, as the registry calls take them; the wide buffers hold half as many characters.
constexpr DWORD kPortNameBytes = 64;
constexpr DWORD kFriendlyNameBytes = 512;
constexpr DWORD kHardwareIdBytes = 256;

// Owns the device information set.
class DeviceSet {
public:
    // Only devices present now; a failure leaves INVALID_HANDLE_VALUE, which isOpen() reports.
    DeviceSet() : set_(SetupDiGetClassDevsA(&kPortsClass, nullptr, nullptr, DIGCF_PRESENT)) {}
    ~DeviceSet()
    {
        if (isOpen())
            SetupDiDestroyDeviceInfoList(set_);
    }
    DeviceSet(const DeviceSet&) = delete;
    DeviceSet& operator=(const DeviceSet&) = delete;

    bool isOpen() const { return set_ != INVALID_HANDLE_VALUE; }
    HDEVINFO get() const { return set_; }

private:
    HDEVINFO set_;
};

// A wide text of a buffer filled by the system, up to its first NUL.
std::wstring wideText(const wchar_t* buffer, std::size_t maxCharacters)
{
    std::size_t length = 0;
    // Bounded by the buffer, so a value stored without a NUL still ends at its size.
    while (length < maxCharacters && buffer[length] != L'\0')
        ++length;
    return std::wstring(buffer, length);
}

// "PortName" of the device's hardware key; none when the key or the value cannot be read.
std::optional<std::wstring> portName(HDEVINFO set, SP_DEVINFO_DATA& device)
{
    HKEY key = SetupDiOpenDevRegKey(set, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
    if (key == INVALID_HANDLE_VALUE)
        return std::nullopt;
    // Zeroed, so that text shorter than the buffer ends in a NUL even when the stored value has
    // none.
    wchar_t buffer[kPortNameBytes / sizeof(wchar_t)] = {};
    DWORD size = kPortNameBytes;
    DWORD type = 0;
    const LONG status = RegQueryValueExW(key, L"PortName", nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS)
        return std::nullopt;
    // size now holds the bytes written, so the text stops there or at its first NUL, whichever
    // comes first.
    return wideText(buffer, size / sizeof(wchar_t));
}

std::string friendlyName(HDEVINFO set, SP_DEVINFO_DATA& device)
{
    wchar_t buffer[kFriendlyNameBytes / sizeof(wchar_t)] = {};
    // A name longer than the buffer makes the call fail, which gives an empty description.
    if (!SetupDiGetDeviceRegistryPropertyW(set, &device, SPDRP_FRIENDLYNAME, nullptr, reinterpret_cast<BYTE*>(buffer),
                                           kFriendlyNameBytes, nullptr))
        return {};
    return windows::narrow(wideText(buffer, std::size(buffer)));
}

// The first hardware id, e.g. USB\VID_0403&PID_6001&REV_0600; empty when unknown.
std::string hardwareId(HDEVINFO set, SP_DEVINFO_DATA& device)
{
    // SPDRP_HARDWAREID is a list of NUL-ended ids; strnlen keeps only the first.
    char buffer[kHardwareIdBytes] = {};
    if (!SetupDiGetDeviceRegistryPropertyA(set, &device, SPDRP_HARDWAREID, nullptr, reinterpret_cast<BYTE*>(buffer),
                                           kHardwareIdBytes, nullptr))
        return {};
    return std::string(buffer, strnlen(buffer, kHardwareIdBytes));
}

} // namespace

std::vector<SerialPortInfo> listSerialPorts()
{
    std::vector<SerialPortInfo> ports;
    const DeviceSet devices;
    if (!devices.isOpen())
        return ports;
    // cbSize must be set before enumerating; the same record is refilled for each index.
    SP_DEVINFO_DATA device{};
    device.cbSize = sizeof device;
    // Enumeration ends at the first index with no device.
    for (DWORD index = 0; SetupDiEnumDeviceInfo(devices.get(), index, &device); ++index) {
        const auto name = portName(devices.get(), device);
        // Printer ports (LPT1) belong to the same class.
        if (!name || name->compare(0, 3, L"COM") != 0)
            continue;
        SerialPortInfo port;
        port.name = windows::narrow(*name);
        port.description = friendlyName(devices.get(), device);
        const std::string ids = hardwareId(devices.get(), device);
        // For example, "USB\VID_0403&PID_6001&REV_0600" gives vid 0x0403 and pid 0x6001; a port
        // without these markers gets -1 for both.
        port.vid = hexNumberAfter(ids, "VID_");
        port.pid = hexNumberAfter(ids, "PID_");
        ports.push_back(std::move(port));
    }
    return ports;
}

} // namespace platform
