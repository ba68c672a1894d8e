// The soak measurement (scripts/soak): one harness process runs COUNT mixed commands (default 10,000)
// against the simulators, the test CPS card, the local insurer, a pseudo-terminal and, when pcscd can be
// started, the virtual contactless reader; the harness samples its resident memory and open descriptors
// every 500 commands, and this program prints them with the change from command 1,000 to the last.
//
//   kavo-soak [COUNT]

#include "tests/support/host_session.h"
#include "tests/support/insurer.h"
#include "tests/support/pseudo_terminal.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_card.h"
#include "tests/support/test_certificates.h"
#include "tests/support/virtual_reader.h"

#include <json/reader.h>

#include <cstdio>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>

namespace {

using namespace testing_support;

constexpr int kSampleEvery = 500;
// A Vitale card in the reader library's reader, so that the reader commands read it each cycle.
constexpr const char* kReaderScenario = R"({"readers": [
    {"name": "PCSC Vitale", "type": 1,
     "card": {"kind": "vitale", "etat_carte": 2, "lecture": "<Vitale/>", "identification": "<Ident/>"}},
    {"name": "PCSC CPS", "type": 2, "card": {"kind": "cps", "etat_carte": 7, "code_civilite": "01",
                                           "nom_patronyme": "DUPONT JEAN"}}]})";
constexpr const char* kReferenceRequest =
    R"({"Extras": {"Kavo": "AAT1", "Emetteur": "E"}, "LPS": {"IDAM": "1", "Version": "1", "Instance": "1", "Nom": "K"}})";

struct Sample {
    long calls;
    long rssKiB;
    long fds;
};

std::vector<Sample> samples(const std::string& err)
{
    std::vector<Sample> found;
    std::istringstream in(err);
    for (std::string line; std::getline(in, line);) {
        Json::Value value;
        std::istringstream text(line);
        std::string errors;
        if (line.starts_with("{\"sample\"") && Json::parseFromStream(Json::CharReaderBuilder(), text, &value, &errors))
            found.push_back({value["sample"].asInt(), value["rss_kib"].asInt(), value["fds"].asInt()});
    }
    return found;
}

int soak(long count)
{
    HostSession session;
    const CardCopy card;
    const InsurerBundle bundle;
    session.usePlugin(bundle.pluginPath());
    session.setEnv("SOFTHSM2_CONF", card.config().string());
    const PseudoTerminal scanner;
    const TempDir scenarios;
    writeFile(scenarios / "apilec.json", kReaderScenario);
    session.setEnv("APILEC_SIM_SCENARIO", (scenarios / "apilec.json").string());

    std::unique_ptr<VirtualReader> reader;
    try {
        reader = std::make_unique<VirtualReader>();
        HostOptions options;
        reader->addTo(options);
        for (const auto& [name, value] : options.env)
            session.setEnv(name, value);
    } catch (const std::exception& e) {
        std::cout << "soak: no contactless reader (" << e.what() << "): command 31 left out\n";
    }

    // A cycle of the practice's commands; each reaches the same services as in a day's use. The reader
    // session of cycle N has the handle N: handles are not reused while fresh ones are left.
    const std::string pin = card.card().pin();
    const std::string certificate = "file:" + testCertificates().holder.string();
    const std::string envelope = signedEnvelope();
    const auto cycle = [&](int n) {
        std::vector<std::string> lines = {
            call(9, "Timeout", "30"),
            call(8, "Timeout"),
            call(10, ""),
            call(11, kReferenceRequest),
            call(27, "CPS_ACTIVITE_PS", ""),
            call(28, certificate),
            call(17, 1),
            call(19, n),
            call(22, n, 0),
            call(20, n),
            call(18, n),
            call(5, kReferenceRequest),
            call(15, envelope, "{}"),
            call(30, scanner.port().string(), 20, 10),
        };
        if (reader)
            lines.push_back(call(31, VirtualReader::kName, 20));
        return lines;
    };

    std::vector<std::string> lines = {call(1, "", pin), call(9, "URL", cardInsurer().lpsUrl("tag=" + uniqueMarker()))};
    for (int n = 1; static_cast<long>(lines.size()) < count; ++n)
        for (const std::string& line : cycle(n))
            lines.push_back(line);
    lines.resize(static_cast<std::size_t>(count));

    const TempDir dir;
    const auto script = dir.path() / "soak-script.txt";
    std::string text;
    for (const auto& line : lines)
        text += line + "\n";
    writeFile(script, text);

    std::cout << "soak: " << lines.size() << " commands, a cycle of " << cycle(1).size() << std::endl;
    const HostResult result = session.runHost({"--script", script.string(), "--sample", std::to_string(kSampleEvery)});
    const std::vector<Sample> found = samples(result.err);
    std::cout << "soak: harness exit " << result.exitCode << "\n";
    std::cout << "  commands   rss_kib   fds\n";
    const Sample* atThousand = nullptr;
    for (const Sample& sample : found) {
        std::printf("  %8ld  %8ld  %4ld\n", sample.calls, sample.rssKiB, sample.fds);
        if (sample.calls == 1000)
            atThousand = &sample;
    }
    // Errors by command, with the first answer of each: a command that always fails measures nothing.
    std::istringstream out(result.out);
    std::map<int, std::pair<long, std::string>> errors;
    for (std::string line; std::getline(out, line);) {
        Json::Value value;
        std::istringstream text(line);
        std::string ignored;
        if (!Json::parseFromStream(Json::CharReaderBuilder(), text, &value, &ignored) || !value["answer"].isString())
            continue;
        const std::string answer = value["answer"].asString();
        if (!answer.starts_with("err:") && answer.find(R"("status":"error")") == std::string::npos)
            continue;
        auto& [count, first] = errors[value["selector"].asInt()];
        if (count++ == 0)
            first = value["answer"].asString();
    }
    for (const auto& [selector, error] : errors)
        std::cout << "soak: command " << selector << " answered " << error.first << " errors, first " << error.second
                  << "\n";
    if (!atThousand || found.empty() || result.exitCode != 0) {
        std::cout << "soak: no measurement\n" << result.err.substr(0, 2000) << "\n";
        return 1;
    }
    const Sample& last = found.back();
    const double growth = 100.0 * (last.rssKiB - atThousand->rssKiB) / atThousand->rssKiB;
    std::printf("soak: resident memory %ld KiB after 1000, %ld KiB after %ld (%+.2f%%); descriptors %ld then %ld\n",
                atThousand->rssKiB, last.rssKiB, last.calls, growth, atThousand->fds, last.fds);
    const bool steady = growth <= 5.0 && last.fds == atThousand->fds;
    std::cout << (steady ? "soak: steady\n" : "soak: NOT steady\n");
    return steady ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    try {
        return soak(argc > 1 ? std::stol(argv[1]) : 10000);
    } catch (const std::exception& e) {
        std::cerr << "kavo-soak: " << e.what() << '\n';
        return 2;
    }
}
