// apcv-card: a phone's Vitale application (apCV) on the vpcd virtual reader, for tests of contactless
// reading. It connects to vpcd as vsmartcard's vicc does, answers from a scenario file (sim/README.md),
// and ends when the reader closes the connection or the card leaves for good.
//
//   apcv-card [--host 127.0.0.1] [--port 35963] [--scenario FILE] [--trace FILE]

#include "sim/apcv/apcv_card.h"
#include "sim/apcv/scenario.h"
#include "sim/apcv/vpcd_link.h"
#include "sim/common/scenario_error.h"
#include "sim/common/trace.h"

#include <json/reader.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

using namespace sim::apcv;

// How long each connection attempt waits for vpcd before the program gives up with exit code 1.
constexpr std::chrono::milliseconds kConnectPatience{10000};

struct Options {
    std::string host = "127.0.0.1";
    unsigned port = 35963;
    std::string scenario;
    std::string trace;
};

Options parseOptions(int argc, char** argv)
{
    Options options;
    // Options come in name-value pairs, so a name given as the last argument throws. A port that
    // is not a number makes stoul throw, and main turns every such exception into exit code 2.
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        if (i + 1 >= argc)
            throw std::invalid_argument(name + " needs a value");
        const std::string value = argv[++i];
        if (name == "--host")
            options.host = value;
        else if (name == "--port")
            options.port = static_cast<unsigned>(std::stoul(value));
        else if (name == "--scenario")
            options.scenario = value;
        else if (name == "--trace")
            options.trace = value;
        else
            throw std::invalid_argument("unknown option " + name);
    }
    return options;
}

Scenario loadScenario(const std::string& path)
{
    // With no scenario file, the scenario is whatever parseScenario makes of an empty object.
    if (path.empty())
        return parseScenario(Json::Value(Json::objectValue));
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw sim::ScenarioError("cannot read " + path);
    Json::Value root;
    std::string errors;
    // A file that cannot be opened or parsed ends the run through ScenarioError, carrying the path
    // and the parser's messages.
    if (!Json::parseFromStream(Json::CharReaderBuilder(), in, &root, &errors))
        throw sim::ScenarioError(path + ": " + errors);
    return parseScenario(root);
}

// Writes one line per event to the trace file. With an empty path nothing is written. Each write
// reopens the file in append mode, so a trace left by an earlier run is kept, and each line is on
// disk once the stream closes.
class Trace {
public:
    explicit Trace(std::string path) : path_(std::move(path)) {}
    void write(const sim::TraceLine& line) const
    {
        if (path_.empty())
            return;
        std::ofstream out(path_, std::ios::app);
        out << line.str() << '\n';
    }

private:
    std::string path_;
};

enum class Ending { ReaderClosed, CardRemoved };

// Codes 0, 1 and 2 are traced and reset the card's selections, code 4 sends the scenario's ATR,
// and any other code gets no answer.
void control(std::uint8_t code, VpcdLink& link, ApcvCard& card, const Scenario& scenario, const Trace& trace)
{
    switch (code) {
    case 0:
        trace.write(sim::TraceLine("PowerOff"));
        card.reset();
        break;
    case 1:
        trace.write(sim::TraceLine("PowerOn"));
        card.reset();
        break;
    case 2:
        trace.write(sim::TraceLine("Reset"));
        card.reset();
        break;
    case 4:
        link.send(scenario.atr); // asked again and again: vpcd's way of checking that the card is there
        break;
    default:
        break;
    }
}

// Answers the reader until it closes the connection or the card has answered `removeAfterReads` reads
// (0: never).
Ending serve(VpcdLink& link, Scenario& scenario, unsigned removeAfterReads, const Trace& trace)
{
    ApcvCard card(scenario);
    // A one-byte frame is a reader control and every longer frame is a command. The loop ends when
    // receive gives nothing.
    while (const auto frame = link.receive()) {
        if (frame->size() == 1) {
            control((*frame)[0], link, card, scenario, trace);
            continue;
        }
        const Bytes response = card.answer(*frame);
        // A scenario may answer fewer than the two status bytes.
        const std::size_t statusSize = std::min<std::size_t>(response.size(), 2);
        trace.write(sim::TraceLine("Apdu")
                        .text("command", hexText(*frame))
                        .number("length", static_cast<long long>(response.size() - statusSize))
                        .text("status", hexText(Bytes(response.end() - static_cast<std::ptrdiff_t>(statusSize),
                                                      response.end()))));
        // A failed send counts as the reader having closed.
        if (!link.send(response))
            return Ending::ReaderClosed;
        // The removal check comes after sending, so the reader receives the last read's answer
        // before the card leaves.
        if (removeAfterReads != 0 && card.readsAnswered() >= removeAfterReads)
            return Ending::CardRemoved;
    }
    return Ending::ReaderClosed;
}

int run(const Options& options)
{
    Scenario scenario = loadScenario(options.scenario);
    const Trace trace(options.trace);
    // Waits insertAfterMs before the first insertion.
    std::this_thread::sleep_for(std::chrono::milliseconds(scenario.insertAfterMs));
    unsigned removeAfterReads = scenario.removeAfterReads.value_or(0);
    for (;;) {
        // Each insertion is a fresh connection, and a reader not found within the connection wait
        // ends the program with exit code 1.
        auto link = VpcdLink::connect(options.host, options.port, kConnectPatience);
        if (!link) {
            std::cerr << "apcv-card: no vpcd reader at " << options.host << ":" << options.port << "\n";
            return 1;
        }
        trace.write(sim::TraceLine("Inserted"));
        // Only a removal continues the loop: the reader closing ends the program with exit code 0.
        if (serve(*link, scenario, removeAfterReads, trace) == Ending::ReaderClosed)
            return 0;
        link->close();
        trace.write(sim::TraceLine("Removed"));
        // Without reinsertAfterMs, the first removal ends the program with exit code 0.
        if (!scenario.reinsertAfterMs)
            return 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(*scenario.reinsertAfterMs));
        // Setting the count to 0 means the reinserted card is never removed again, so the loop
        // ends only when the reader closes.
        removeAfterReads = 0; // the card comes back for good
    }
}

} // namespace

int main(int argc, char** argv)
{
    // Exit codes are 0 for a normal end, 1 when no reader was reached and 2 for any exception.
    try {
        return run(parseOptions(argc, argv));
    } catch (const std::exception& e) {
        std::cerr << "apcv-card: " << e.what() << "\n";
        return 2;
    }
}
