/*
 * Runs the test pcscd and the card emulators as background processes, each in a temporary folder
 * of its own. The reader learns its port from the launcher's first line; each card gets that port
 * and writes its trace and errors into its own folder.
 */
#include "tests/support/virtual_reader.h"

#include <sstream>
#include <stdexcept>

namespace testing_support {

namespace {

// How long the launcher may take to print its first line.
constexpr std::chrono::seconds kStartPatience{30};

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    // A last line without a newline is kept; an empty text gives no lines.
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

} // namespace

VirtualReader::VirtualReader() : dir_("kavo-pcscd")
{
    pcscd_ = std::make_unique<BackgroundProcess>(
        std::vector<std::string>{KAVO_TEST_PCSCD_LAUNCHER, "--dir", dir_.path().string()}, dir_ / "launcher.out",
        dir_ / "launcher.err");
    const auto ready = pcscd_->firstLine(kStartPatience);
    // Only a first line starting with "ready " counts; when no line comes in time, or another line
    // comes, the launcher is stopped before throwing.
    if (!ready || ready->rfind("ready ", 0) != 0) {
        pcscd_->stop();
        throw std::runtime_error("the test pcscd did not start: " + readFile(dir_ / "launcher.err"));
    }
    // The text after the six characters of "ready " is the port, so "ready 35963" gives 35963;
    // stoul throws when it is not a number.
    port_ = static_cast<unsigned>(std::stoul(ready->substr(6)));
}

void VirtualReader::addTo(HostOptions& options) const
{
    // Points the plug-in's PC/SC client at the socket this pcscd uses in the reader's folder.
    options.env["PCSCLITE_CSOCK_NAME"] = (dir_ / "pcscd.comm").string();
}

VirtualCard::VirtualCard(const VirtualReader& reader, const std::string& scenarioJson) : dir_("kavo-apcv")
{
    writeFile(dir_ / "scenario.json", scenarioJson);
    card_ = std::make_unique<BackgroundProcess>(
        std::vector<std::string>{KAVO_TEST_APCV_CARD, "--port", std::to_string(reader.port()), "--scenario",
                                 (dir_ / "scenario.json").string(), "--trace", (dir_ / "trace.txt").string()},
        dir_ / "card.out", dir_ / "card.err");
}

std::vector<std::string> VirtualCard::trace() const { return lines(readFile(dir_ / "trace.txt")); }

std::string VirtualCard::errors() const { return readFile(dir_ / "card.err"); }

ViccCard::ViccCard(const VirtualReader& reader, const std::string& file) : dir_("kavo-vicc")
{
    writeFile(dir_ / "file.bin", file);
    card_ = std::make_unique<BackgroundProcess>(std::vector<std::string>{KAVO_TEST_VICC_CARD, "--port",
                                                                         std::to_string(reader.port()), "--file",
                                                                         (dir_ / "file.bin").string()},
                                                dir_ / "card.out", dir_ / "card.err");
}

std::string ViccCard::errors() const { return readFile(dir_ / "card.err"); }

} // namespace testing_support
