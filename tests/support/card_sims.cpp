/*
 * Keeps the simulators' scenario and trace files in one temporary folder and turns them into host
 * options. A scenario setter writes its JSON file and records that it exists. options() points the
 * simulators at the traces and only at the scenarios set so far, so scenarios must be set before
 * options() is taken.
 */
#include "tests/support/card_sims.h"

#include <fstream>

namespace testing_support {

namespace {

// A missing or unreadable file yields no lines.
std::vector<std::string> lines(const std::filesystem::path& file)
{
    std::vector<std::string> out;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

} // namespace

std::filesystem::path micaSimulator(const std::string& variant)
{
    // E.g. variant "_noinit" gives libmica_noinit.so in the build's simulator folder.
    return std::filesystem::path(KAVO_TEST_SIM_DIR) / ("libmica" + variant + ".so");
}

CardSimulators::CardSimulators() : dir_("kavo-sims") {}

void CardSimulators::readerScenario(const std::string& json)
{
    writeFile(dir_ / "apilec.json", json);
    readerScenario_ = true;
}

void CardSimulators::micaScenario(const std::string& json)
{
    writeFile(dir_ / "mica.json", json);
    micaScenario_ = true;
}

std::vector<std::string> CardSimulators::readerTrace() const { return lines(dir_ / "apilec_trace.txt"); }

std::vector<std::string> CardSimulators::micaTrace() const { return lines(dir_ / "mica_trace.txt"); }

HostOptions CardSimulators::options() const
{
    HostOptions options;
    options.env["APILEC_SIM_TRACE"] = (dir_ / "apilec_trace.txt").string();
    options.env["MICA_SIM_TRACE"] = (dir_ / "mica_trace.txt").string();
    // Without a scenario the variable is removed from the inherited environment, so a value left
    // in the test's shell cannot reach the simulator.
    if (readerScenario_)
        options.env["APILEC_SIM_SCENARIO"] = (dir_ / "apilec.json").string();
    else
        options.unsetEnv.push_back("APILEC_SIM_SCENARIO");
    if (micaScenario_)
        options.env["MICA_SIM_SCENARIO"] = (dir_ / "mica.json").string();
    else
        options.unsetEnv.push_back("MICA_SIM_SCENARIO");
    return options;
}

} // namespace testing_support
