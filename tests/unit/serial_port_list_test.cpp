// The serial port list from a small sysfs tree, and its answer.

#include "platform/linux/sysfs_serial_ports.h"
#include "platform/usb_ids.h"
#include "serial/port_list.h"
#include "tests/support/fake_sysfs.h"
#include "tests/support/host_runner.h"
#include "tests/support/temp_dir.h"
#include "tests/support/texts.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using testing_support::FakeSysfs;
using testing_support::readFile;
using testing_support::TempDir;

class SerialPortList : public ::testing::Test {
protected:
    // Every test of this fixture starts from the same tree, filled by addPortsOfEveryKind.
    SerialPortList() { sysfs.addPortsOfEveryKind(); }

    FakeSysfs sysfs;
};

TEST_F(SerialPortList, ListsThePortsWithADeviceBehindThem)
{
    std::vector<std::string> names;
    for (const auto& port : platform::listSerialPortsInSysfs(sysfs.root()))
        names.push_back(port.name);
    // The comparison is on the whole vector, so both which ports are listed and their order count.
    // ttyS2 comes before ttyS10, an order that plain string sorting would reverse.
    EXPECT_EQ(names, (std::vector<std::string>{"/dev/ttyUSB0", "/dev/ttyACM0", "/dev/ttyS2", "/dev/ttyS10"}));
}

TEST_F(SerialPortList, AnswersTheExpectedList)
{
    const Json::Value answer = serial::portListAnswer(platform::listSerialPortsInSysfs(sysfs.root()));
    const std::string expected = readFile(testing_support::sourceDir() / "tests/data/serial/port_list.json");
    // The expected answer is kept in a data file of the source tree. Both sides are compacted the
    // same way before they are compared.
    EXPECT_EQ(testing_support::compact(answer), testing_support::compact(testing_support::parseJson(expected)));
}

TEST(SerialPortListAnswer, WithoutPortsSaysSo)
{
    TempDir empty;
    // A root with no class/tty directory yields an empty list rather than an error. An empty list
    // then gives an error answer rather than an empty one.
    EXPECT_TRUE(platform::listSerialPortsInSysfs(empty.path()).empty()) << "no class/tty at all";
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

// Both ids are printed with at least four uppercase hex digits, so 0x1a becomes 0x001A. A PID of
// -1 is printed with all 32 bits as 0xFFFFFFFF. A VID of -1 gives empty text whatever the PID.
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

// The hex digits right after the marker are read up to the first other character, such as &, + or
// a newline. A missing marker, or a marker with no digit after it, gives -1. An empty marker reads
// from the start of the text, as with "0403\n", but empty text gives -1.
INSTANTIATE_TEST_SUITE_P(Cases, HexNumberAfter,
                         ::testing::Values(HexCase{"USB\\VID_0403&PID_6001&REV_0600", "VID_", 0x0403},
                                           HexCase{"USB\\VID_0403&PID_6001&REV_0600", "PID_", 0x6001},
                                           HexCase{"FTDIBUS\\VID_0403+PID_6001+A50285BIA", "PID_", 0x6001},
                                           HexCase{"ACPI\\PNP0501", "VID_", -1}, HexCase{"USB\\VID_&PID_1", "VID_", -1},
                                           HexCase{"0403\n", "", 0x0403}, HexCase{"", "", -1}));

} // namespace
