// The serial port list from a small sysfs tree, and its answer.

#include "platform/posix/sysfs_serial_ports.h"
#include "platform/usb_ids.h"
#include "serial/port_list.h"
#include "tests/support/host_runner.h"
#include "tests/support/temp_dir.h"
#include "tests/support/texts.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

namespace fs = std::filesystem;
using testing_support::readFile;
using testing_support::TempDir;
using testing_support::writeFile;

// A sysfs tree as the kernel shows it: /class/tty/<name> with a "device" link into /devices.
class FakeSysfs {
public:
    const fs::path& root() const { return dir_.path(); }

    // A USB device with its attributes (an empty text leaves the attribute out); answers its folder.
    fs::path usbDevice(const std::string& path, const std::string& vendor, const std::string& product,
                       const std::string& productName)
    {
        const fs::path folder = dir_ / ("devices/pci0000:00/0000:00:14.0/usb1/" + path);
        fs::create_directories(folder);
        if (!vendor.empty())
            writeFile(folder / "idVendor", vendor + "\n");
        if (!product.empty())
            writeFile(folder / "idProduct", product + "\n");
        if (!productName.empty())
            writeFile(folder / "product", productName + "\n");
        return folder;
    }

    // A tty whose device is `device` (none: no device behind it), with its "type" when given.
    void tty(const std::string& name, const std::optional<fs::path>& device, const std::string& type = "")
    {
        const fs::path folder = dir_ / ("class/tty/" + name);
        fs::create_directories(folder);
        if (device) {
            fs::create_directories(*device);
            fs::create_directory_symlink(*device, folder / "device");
        }
        if (!type.empty())
            writeFile(folder / "type", type + "\n");
    }

    fs::path platformDevice(const std::string& path) const { return dir_ / ("devices/" + path); }

private:
    TempDir dir_{"kavo-sysfs"};
};

class SerialPortList : public ::testing::Test {
protected:
    SerialPortList()
    {
        // An FTDI adapter: the tty's device is the adapter's port, below the interface, below the device.
        const fs::path ftdi = sysfs.usbDevice("1-1", "0403", "6001", "FT232R USB UART");
        sysfs.tty("ttyUSB0", ftdi / "1-1:1.0/ttyUSB0");
        // A modem whose device tells its vendor only.
        const fs::path modem = sysfs.usbDevice("1-2", "2341", "", "");
        sysfs.tty("ttyACM0", modem / "1-2:1.0");
        // Built-in ports: the 8250 driver shows every possible one, with type 0 when there is no UART.
        sysfs.tty("ttyS10", sysfs.platformDevice("pnp0/00:03"), "4");
        sysfs.tty("ttyS2", sysfs.platformDevice("pnp0/00:02"), "4");
        sysfs.tty("ttyS1", sysfs.platformDevice("platform/serial8250"), "0");
        // Ttys that are no serial port, or have nothing behind them.
        sysfs.tty("ttyUSB1", std::nullopt);
        sysfs.tty("tty1", std::nullopt);
        sysfs.tty("ttyprintk", sysfs.platformDevice("virtual/ttyprintk"));
    }

    FakeSysfs sysfs;
};

TEST_F(SerialPortList, ListsThePortsWithADeviceBehindThem)
{
    std::vector<std::string> names;
    for (const auto& port : platform::posix::listSerialPortsIn(sysfs.root()))
        names.push_back(port.name);
    EXPECT_EQ(names, (std::vector<std::string>{"/dev/ttyUSB0", "/dev/ttyACM0", "/dev/ttyS2", "/dev/ttyS10"}));
}

TEST_F(SerialPortList, AnswersTheExpectedList)
{
    const Json::Value answer = serial::portListAnswer(platform::posix::listSerialPortsIn(sysfs.root()));
    const std::string expected = readFile(testing_support::sourceDir() / "tests/data/serial/port_list.json");
    EXPECT_EQ(testing_support::compact(answer), testing_support::compact(testing_support::parseJson(expected)));
}

TEST(SerialPortListAnswer, WithoutPortsSaysSo)
{
    TempDir empty;
    EXPECT_TRUE(platform::posix::listSerialPortsIn(empty.path()).empty()) << "no class/tty at all";
    EXPECT_EQ(testing_support::compact(serial::portListAnswer({})),
              R"({"message":"No serial detected","status":"error"})");
}

struct IdCase {
    std::int32_t vid;
    std::int32_t pid;
    const char* text;
};

class UsbIdText : public ::testing::TestWithParam<IdCase> {};

TEST_P(UsbIdText, Formats) { EXPECT_EQ(serial::usbIdText(GetParam().vid, GetParam().pid), GetParam().text); }

INSTANTIATE_TEST_SUITE_P(Cases, UsbIdText,
                         ::testing::Values(IdCase{0x0403, 0x6001, "VID:0x0403  PID:0x6001"},
                                           IdCase{0x1a, 0xbeef, "VID:0x001A  PID:0xBEEF"},
                                           IdCase{0x2341, -1, "VID:0x2341  PID:0xFFFFFFFF"}, IdCase{-1, 0x6001, ""},
                                           IdCase{-1, -1, ""}));

struct HexCase {
    const char* text;
    const char* marker;
    std::int32_t value;
};

class HexNumberAfter : public ::testing::TestWithParam<HexCase> {};

TEST_P(HexNumberAfter, Reads)
{
    EXPECT_EQ(platform::hexNumberAfter(GetParam().text, GetParam().marker), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(Cases, HexNumberAfter,
                         ::testing::Values(HexCase{"USB\\VID_0403&PID_6001&REV_0600", "VID_", 0x0403},
                                           HexCase{"USB\\VID_0403&PID_6001&REV_0600", "PID_", 0x6001},
                                           HexCase{"FTDIBUS\\VID_0403+PID_6001+A50285BIA", "PID_", 0x6001},
                                           HexCase{"ACPI\\PNP0501", "VID_", -1}, HexCase{"USB\\VID_&PID_1", "VID_", -1},
                                           HexCase{"0403\n", "", 0x0403}, HexCase{"", "", -1}));

} // namespace
