#include "tests/support/fake_sysfs.h"

namespace fs = std::filesystem;

namespace testing_support {

fs::path FakeSysfs::usbDevice(const std::string& path, const std::string& vendor, const std::string& product,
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

void FakeSysfs::tty(const std::string& name, const std::optional<fs::path>& device, const std::string& type)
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

void FakeSysfs::addPortsOfEveryKind()
{
    // An FTDI adapter: the tty's device is the adapter's port, below the interface, below the device.
    const fs::path ftdi = usbDevice("1-1", "0403", "6001", "FT232R USB UART");
    tty("ttyUSB0", ftdi / "1-1:1.0/ttyUSB0");
    // A modem whose device tells its vendor only.
    const fs::path modem = usbDevice("1-2", "2341", "", "");
    tty("ttyACM0", modem / "1-2:1.0");
    // Built-in ports: the 8250 driver shows every possible one, with type 0 when there is no UART.
    tty("ttyS10", platformDevice("pnp0/00:03"), "4");
    tty("ttyS2", platformDevice("pnp0/00:02"), "4");
    tty("ttyS1", platformDevice("platform/serial8250"), "0");
    // Ttys that are no serial port, or have nothing behind them.
    tty("ttyUSB1", std::nullopt);
    tty("tty1", std::nullopt);
    tty("ttyprintk", platformDevice("virtual/ttyprintk"));
}

} // namespace testing_support
