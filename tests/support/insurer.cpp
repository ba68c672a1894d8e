/*
 * Brings up the insurer simulator and queries it. The PKI folder is resolved once per process: a
 * shared one is reused when its pki.json exists, otherwise one is generated in a temporary folder.
 * The simulator runs as a python3 child whose first stdout line is a JSON object of server names
 * to ports, from which every URL and address is built. The signed envelope comes from a real
 * harness run on a card copy and is cached for the process.
 */
#include "tests/support/insurer.h"

#include "tests/support/host_session.h"
#include "tests/support/test_card.h"

#include <json/reader.h>

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>

namespace testing_support {

namespace {

std::string quoted(const std::string& text) { return "'" + text + "'"; }

std::filesystem::path makePki(const std::filesystem::path& folder)
{
    // The script's stdout is discarded. Any nonzero status from the shell throws.
    const std::string command = quoted(KAVO_TEST_MAKE_PKI) + " " + quoted(folder.string()) + " > /dev/null";
    if (std::system(command.c_str()) != 0)
        throw std::runtime_error("make-test-pki failed for " + folder.string());
    return folder;
}

Json::Value parse(const std::string& text)
{
    Json::Value value;
    std::string errors;
    std::istringstream in(text);
    if (!Json::parseFromStream(Json::CharReaderBuilder(), in, &value, &errors))
        throw std::runtime_error("not JSON: " + text + " (" + errors + ")");
    return value;
}

constexpr const char* kEnvelopeStart =
    R"(<?xml version="1.0" encoding="UTF-8"?>)"
    R"(<soap:Envelope xmlns:soap="http://www.w3.org/2003/05/soap-envelope" )"
    R"(xmlns:add="http://www.w3.org/2005/08/addressing" )"
    R"(xmlns:oas="http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-secext-1.0.xsd">)"
    R"(<soap:Header><add:MessageID>urn:uuid:5f0c2d1e-8a4b-4c3d-9e2f-1a2b3c4d5e6f</add:MessageID>)"
    R"(<add:Action>urn:HR:1.1.0:ConsulterHistorique</add:Action><oas:Security>)";
constexpr const char* kEnvelopeEnd = R"(</oas:Security></soap:Header><soap:Body><ConsulterHistorique/>)"
                                     R"(</soap:Body></soap:Envelope>)";

std::string signedAssertion()
{
    HostSession session;
    CardCopy card;
    session.useCard(card);
    // The second call's answer is command 10's and must start with "<Assertion". run() already
    // expects exit 0 and two answers.
    const HostResult result = session.run({call(1, "", card.card().pin()), call(10, "")});
    const auto& assertion = result.answer(1);
    if (!assertion || assertion->rfind("<Assertion", 0) != 0)
        throw std::runtime_error("command 10 gave no assertion: " + assertion.value_or("(none)") + result.err);
    return *assertion;
}

} // namespace

const std::filesystem::path& insurerPki()
{
    static const std::filesystem::path folder = [] {
        const std::filesystem::path shared = KAVO_TEST_INSURER_PKI_DIR;
        if (std::filesystem::exists(shared / "pki.json"))
            return shared;
        // Static, so the generated folder lives as long as the process and the returned path stays
        // valid.
        static std::optional<TempDir> own;
        own.emplace("kavo-pki");
        return makePki(own->path() / "pki");
    }();
    return folder;
}

Insurer::Insurer(const std::filesystem::path& cardCa) : dir_("kavo-insurer")
{
    process_ = std::make_unique<BackgroundProcess>(
        std::vector<std::string>{"python3", (sourceDir() / "sim" / "insurer" / "insurer.py").string(), "--pki",
                                 insurerPki().string(), "--card-ca", cardCa.string(), "--record",
                                 (dir_ / "received.jsonl").string(), "--services", KAVO_TEST_INSURER_SERVICES},
        dir_ / "stdout", dir_ / "stderr");
    // Waits up to 20 seconds for the port line. Without one, the simulator's stderr goes into the
    // error.
    const auto line = process_->firstLine(std::chrono::seconds(20));
    if (!line)
        throw std::runtime_error("the insurer did not start: " + readFile(dir_ / "stderr"));
    ports_ = parse(*line);
}

int Insurer::port(const std::string& server) const
{
    // An unknown server name throws instead of yielding port 0 from a null member.
    if (!ports_.isMember(server))
        throw std::invalid_argument("no insurer server " + server);
    return ports_[server].asInt();
}

std::string Insurer::lpsUrl(const std::string& query, const std::string& server) const
{
    std::string url = "https://127.0.0.1:" + std::to_string(port(server)) + "/lps";
    return query.empty() ? url : url + "?" + query;
}

std::string Insurer::address(const std::string& server) const
{
    return "127.0.0.1:" + std::to_string(port(server));
}

std::string Insurer::pkiUrl(const std::string& scenario, const std::string& marker) const
{
    return "http://127.0.0.1:" + std::to_string(port("pki")) + "/" + scenario + "/" + marker;
}

std::vector<Json::Value> Insurer::received(const std::string& marker) const
{
    std::vector<Json::Value> requests;
    std::ifstream in(dir_ / "received.jsonl");
    // The file is reread from the start on each call, and a request is kept when its path contains
    // the marker anywhere.
    for (std::string line; std::getline(in, line);) {
        Json::Value request = parse(line);
        if (request["path"].asString().find(marker) != std::string::npos)
            requests.push_back(request);
    }
    return requests;
}

Insurer& cardInsurer()
{
    // Started on the first call and shared by every later one in this process. Its CA is the file
    // named by the card description's "ca" entry, inside the card folder.
    static Insurer insurer(testCard().folder / testCard().description["ca"].asString());
    return insurer;
}

std::string uniqueMarker()
{
    static std::atomic<int> counter = 0;
    // The process id plus a counter keeps markers apart across parallel processes and calls, e.g.
    // "t4242-3" for the third call in process 4242.
    return "t" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
}

InsurerBundle::InsurerBundle(Chain chain, bool roots)
{
    const auto folder = resources();
    // Chain::none copies no chain file. copy_file with default options fails if the target already
    // exists.
    if (chain == Chain::current) {
        std::filesystem::copy_file(insurerPki() / "chain.p7b", folder / "cacert.p7b");
        std::filesystem::copy_file(insurerPki() / "chain.crt", folder / "cacert.crt");
    } else if (chain == Chain::expired) {
        std::filesystem::copy_file(insurerPki() / "expired.p7b", folder / "cacert.p7b");
        writeFile(folder / "cacert.crt", readFile(insurerPki() / "expired-intermediate.pem"));
    }
    if (roots)
        std::filesystem::copy_file(insurerPki() / "roots.pem", folder / "cacert_roots.pem");
}

const std::string& signedEnvelope()
{
    static const std::string envelope = kEnvelopeStart + signedAssertion() + kEnvelopeEnd;
    return envelope;
}

std::string alteredEnvelope()
{
    std::string envelope = signedEnvelope();
    // The NameID holds the card's issuer name: one letter of it changes.
    const auto nameId = envelope.find("<NameID");
    // Just past the first '>' after "<NameID" is the first character of its text. Swapping A and
    // B, with any other letter becoming A, makes sure that character differs.
    const auto text = envelope.find('>', nameId) + 1;
    envelope[text] = envelope[text] == 'A' ? 'B' : 'A';
    return envelope;
}

} // namespace testing_support
