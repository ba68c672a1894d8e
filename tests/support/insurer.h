#pragma once
// The local insurer of sim/insurer: its test PKI (made once per test run by the CTest fixture
// insurer_pki, or once per process), the simulator itself (started on first use in each test process and
// stopped at its exit), and a copy of the plug-in whose resources hold a CA chain.

#include "tests/support/host_runner.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

#include <json/value.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace testing_support {

// The folder made by sim/insurer/make-test-pki: roots.pem, chain.p7b and chain.crt (the chain as the
// plug-in installs it), expired.p7b, client.pem/.key/.p12 and the other files of sim/README.md.
const std::filesystem::path& insurerPki();
// The password of client.p12.
inline constexpr const char* kClientP12Password = "secret-p12";

class Insurer {
public:
    // Checks the CPS assertions of requests against `cardCa`.
    explicit Insurer(const std::filesystem::path& cardCa);

    // "https://127.0.0.1:PORT/lps" on one of the servers ("insurer", "mutual", "wrong_name", "untrusted",
    // "expired", "weak_key", "sha1", "tls11", "garbage", "flaky", "reset", "http10"), with a query of the simulator's options ("answer=hri/minimal&encoding=gzip").
    std::string lpsUrl(const std::string& query = {}, const std::string& server = "insurer") const;
    // "127.0.0.1:PORT" of one of the servers: where a server in front of the insurer sends its requests.
    std::string address(const std::string& server = "insurer") const;
    // "http://127.0.0.1:PORT/SCENARIO/MARKER": a base for KAVO_PKI_URL on the publication server.
    std::string pkiUrl(const std::string& scenario, const std::string& marker) const;
    // The requests received so far whose path holds the marker, as recorded (server, method, path,
    // headers, body).
    std::vector<Json::Value> received(const std::string& marker) const;

private:
    int port(const std::string& server) const;

    TempDir dir_;
    std::unique_ptr<BackgroundProcess> process_;
    Json::Value ports_;
};

// The insurer of this test process, checking assertions against the test card's CA.
Insurer& cardInsurer();

// A new text for each call, to find one test's requests among the others'.
std::string uniqueMarker();

// A copy of the plug-in whose Resources hold the test PKI's chain as the plug-in installs it (current:
// start-up downloads nothing) and, optionally, its roots as cacert_roots.pem.
class InsurerBundle : public PluginBundle {
public:
    enum class Chain { none, current, expired };
    explicit InsurerBundle(Chain chain = Chain::current, bool roots = false);

    std::filesystem::path resources() const { return pluginFolder().parent_path() / "Resources"; }
};

// A SOAP request with the HRI action whose security header holds an assertion the test card signed (command
// 10), made once per process; the insurer accepts it for five minutes.
const std::string& signedEnvelope();
// The same envelope with one character of the signed assertion changed after signing.
std::string alteredEnvelope();

} // namespace testing_support
