// kavo-doctor through the built tool, on a copy of the bundle with the simulators, the test card (or the
// fault module), the local insurer and its PKI: each check's ok case and its warn or fail cases, the
// report's forms and exit status, and what the tool must never do (log in, show the code, hang).

#include "tests/support/card_sims.h"
#include "tests/support/case_names.h"
#include "tests/support/credentials.h"
#include "tests/support/fake_sysfs.h"
#include "tests/support/forward_proxy.h"
#include "tests/support/host_session.h"
#include "tests/support/insurer.h"
#include "tests/support/process.h"
#include "tests/support/test_card.h"
#include "tests/support/texts.h"
#include "tests/support/virtual_reader.h"

#include <gtest/gtest.h>
#include <json/reader.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <map>

namespace {

using namespace testing_support;

// Runs the built kavo-doctor in a child process on a prepared bundle and environment, then reads
// its report as JSON or as text. The Doctor fixture builds a working workstation in its
// constructor and members: two readers, the MICA simulator, a user profile, a copy of the test
// card and fake serial ports. Each test changes one thing before calling run: a bundle file, env_,
// url_, arguments_, or the card library through useFaultCard. run merges env_ into the simulators'
// options and can wrap the tool in script for a pseudo-terminal. DoctorResult finds checks by
// name. SilentServer gives a port that accepts connections but never answers. This scenario holds
// a Vitale reader (type 1) and a CPS reader (type 2).
constexpr const char* kReaders =
    R"({"readers": [{"name": "Lecteur Vitale", "type": 1}, {"name": "Lecteur CPS", "type": 2}]})";

// These are the fifteen checks in the order the report must list them; the first test compares the
// report's names with this list as a whole.
const std::vector<std::string> kCheckNames = {"log",      "resources",    "timezone",     "reader-library", "readers",
                                              "mica",     "card-library", "card",         "certificate",    "ca-chain",
                                              "proxy",    "endpoint",     "clock",        "serial-ports", "pcsc-readers"};

// A listening socket on 127.0.0.1 that never accepts: connections open and then nothing answers. Closed
// at once, it gives a port where nothing listens.
class SilentServer {
public:
    // The zeroed address has port 0, so the system picks a free port and getsockname reads it
    // back. With listen and no accept, the system completes connections in its queue, and the
    // client then waits for an answer that never comes. Any failing step throws.
    SilentServer()
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(fd_, 4) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("no listening socket");
        // sin_port is in network byte order.
        port_ = ntohs(address.sin_port);
    }
    ~SilentServer() { close(); }
    // Setting fd_ to -1 lets the destructor run after an explicit close without closing the
    // descriptor twice.
    void close()
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }
    std::string url() const { return "https://127.0.0.1:" + std::to_string(port_) + "/lps"; }

private:
    int fd_ = -1;
    int port_ = 0;
};

// exitCode stays -1 until run fills it, and report stays null when the tool ran without --json.
struct DoctorResult {
    int exitCode = -1;
    std::string out;
    std::string err;
    Json::Value report;

    // Linear search of report["checks"]. A missing name throws with the whole standard output, so
    // the raw report shows in the failure.
    const Json::Value& check(const std::string& name) const
    {
        for (const auto& check : report["checks"])
            if (check["name"].asString() == name)
                return check;
        throw std::runtime_error("no check " + name + " in " + out);
    }
    std::string status(const std::string& name) const { return check(name)["status"].asString(); }
    std::string message(const std::string& name) const { return check(name)["message"].asString(); }
};

std::string shellCommand(const std::vector<std::string>& argv);

// A workstation where everything is in place: MICA and the reader library beside the plug-in, a CPS card
// in its reader, the insurer's CA chain and roots, a log folder. Each test breaks one thing.
class Doctor : public ::testing::Test {
protected:
    Doctor()
    {
        bundle_.addLibrary(micaSimulator(), "libmica.so");
        sims_.readerScenario(kReaders);
        env_["USERPROFILE"] = profile_->path().string();
        env_["SOFTHSM2_CONF"] = card_.config().string();
        sysfs_.addPortsOfEveryKind();
        env_["SYSFS_PATH"] = sysfs_.root().string();
    }

    // Two levels up from the plug-in folder is what --bundle receives and where tests find
    // Contents/Resources.
    std::filesystem::path bundleFolder() const { return bundle_.pluginFolder().parent_path().parent_path(); }

    // With `onTerminal`, the tool's standard output and error are one pseudo-terminal (script(1)), as in a
    // support person's console; otherwise pipes.
    DoctorResult run(bool json = true, bool onTerminal = false)
    {
        HostOptions options = sims_.options();
        // env_ entries override same-named variables from the simulators.
        for (const auto& [name, value] : env_)
            options.env[name] = value;
        std::vector<std::string> argv{doctorPath().string(), "--bundle", bundleFolder().string(), "--url", url_};
        argv.insert(argv.end(), arguments_.begin(), arguments_.end());
        if (json)
            argv.push_back("--json");
        if (onTerminal)
            argv = {"script", "--quiet", "--return", "--echo", "never", "--command", shellCommand(argv), "/dev/null"};
        const ProcessResult run = runProcess(argv, {}, childEnvironment(options));
        // 0 to 2 are the report's statuses; 3 is the usage error tested at the end.
        EXPECT_TRUE(run.exitCode >= 0 && run.exitCode <= 2) << "exit " << run.exitCode << "\n" << run.err;
        DoctorResult result{run.exitCode, run.out, run.err, {}};
        if (json) {
            Json::CharReaderBuilder builder;
            std::string errors;
            std::istringstream in(run.out);
            // A parse failure prints both streams, and report stays null.
            EXPECT_TRUE(Json::parseFromStream(builder, in, &result.report, &errors)) << run.out << run.err;
        }
        return result;
    }

    // The card library replaced by the fault module playing this scenario; its calls traced.
    void useFaultCard(const std::string& scenario)
    {
        // The fault module takes the card library's file name in the bundle. The scenario and
        // trace paths reach it through env_; a second call rewrites the same scenario file.
        bundle_.addLibrary(faultModulePath(), "libcps3_pkcs11.so");
        writeFile(dir_ / "scenario.json", scenario);
        env_["PKCS11_FAULT_SCENARIO"] = (dir_ / "scenario.json").string();
        env_["PKCS11_FAULT_TRACE"] = trace();
    }
    std::string trace() const { return (dir_ / "trace.txt").string(); }

    // Members are built before the constructor body runs, so bundle_, profile_, card_ and sysfs_
    // exist when their paths go into env_.
    InsurerBundle bundle_{InsurerBundle::Chain::current, true};
    // Held by pointer so a test can swap in another profile; it must then set USERPROFILE again.
    std::unique_ptr<UserProfile> profile_ = std::make_unique<UserProfile>();
    CardSimulators sims_;
    CardCopy card_;
    TempDir dir_{"kavo-doctor"};
    FakeSysfs sysfs_; // the serial ports the system shows
    std::map<std::string, std::string> env_;
    std::string url_ = cardInsurer().lpsUrl();
    std::vector<std::string> arguments_;
};

// The arguments as one command line of the shell, each quoted.
std::string shellCommand(const std::vector<std::string>& argv)
{
    // Each argument is wrapped in single quotes, and an inner quote becomes '\'' (close, escaped
    // quote, reopen). So it's gives 'it'\''s'. Arguments are joined by one space.
    std::string line;
    for (const auto& argument : argv) {
        line += line.empty() ? "'" : " '";
        for (const char c : argument)
            line += c == '\'' ? std::string("'\\''") : std::string(1, c);
        line += "'";
    }
    return line;
}

// A CPS token in the fault module with these members added (flags, objects).
std::string faultCard(const std::string& token)
{
    // The token's code "7391" is the one the tests search the output for. An empty argument gives
    // a token with no objects, hence no signature certificate.
    return R"({"slots": [{"id": 1, "description": "Lecteur PSS CPS", "token": {"label": "CPS3 CARTE TEST", "pin": "7391")" +
           (token.empty() ? "" : ", " + token) + "}}]}";
}

TEST_F(Doctor, AWorkstationInOrderPassesEveryCheckInOrder)
{
    const auto result = run();
    std::vector<std::string> names;
    for (const auto& check : result.report["checks"])
        names.push_back(check["name"].asString());
    EXPECT_EQ(names, kCheckNames);
    for (const auto& name : kCheckNames) {
        // Its status depends on the machine's smart-card service, so the test leaves it out.
        if (name == "pcsc-readers")
            continue; // the smart-card service of the machine: see its tests
        EXPECT_EQ(result.status(name), "ok") << name << ": " << result.message(name);
    }
    EXPECT_EQ(result.check("card")["details"]["label"].asString(), "CPS3 CARTE TEST");
    EXPECT_EQ(result.check("mica")["details"]["version"].asString(), "01.00.00");
    EXPECT_EQ(result.check("reader-library")["details"]["versions"]["version"].asString(), "05.00.00");
    EXPECT_NE(result.check("certificate")["details"]["subject"].asString().find("899700000001 Jean TEST"),
              std::string::npos);
    EXPECT_TRUE(result.check("ca-chain")["details"]["roots_installed"].asBool());
    // 405 shows the address was reached by a GET the service does not accept, without sending it a
    // request.
    EXPECT_EQ(result.check("endpoint")["details"]["http_status"].asInt(), 405) << "a GET, never a request";
    EXPECT_FALSE(result.check("endpoint")["details"]["server_subject"].asString().empty());
    const std::string worst = result.report["status"].asString();
    // The exit status follows the worst status: ok 0, warn 1, fail 2.
    EXPECT_EQ(result.exitCode, worst == "ok" ? 0 : worst == "warn" ? 1 : 2);
}

TEST_F(Doctor, TheReadableReportHasALinePerCheckAndASummary)
{
    const auto result = run(false);
    for (const auto& name : kCheckNames)
        EXPECT_NE(result.out.find("] " + name + " "), std::string::npos) << name << "\n" << result.out;
    // The exact spacing fixes the layout: a four-wide verdict in brackets, then the name padded to
    // a column.
    EXPECT_NE(result.out.find("[ok  ] card           La carte CPS CPS3 CARTE TEST est présente."), std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find("Résumé : "), std::string::npos);
}

// The check under way shows on a terminal and is written over once it ends; a report saved to a file or
// read through a pipe holds its lines alone, each verdict at the start of its line.
TEST_F(Doctor, ProgressShowsOnlyOnATerminal)
{
    const auto piped = run(false);
    // Through pipes, no "... " progress line appears and no carriage return anywhere.
    EXPECT_EQ(piped.err.find("... "), std::string::npos) << piped.err;
    EXPECT_EQ(piped.out.find('\r'), std::string::npos) << piped.out;
    EXPECT_EQ(piped.err.find('\r'), std::string::npos) << piped.err;

    const auto terminal = run(false, true);
    // On a terminal, the progress line ends with a carriage return, and the verdict starts after
    // one, writing over it.
    EXPECT_NE(terminal.out.find("... endpoint\r"), std::string::npos) << terminal.out;
    EXPECT_NE(terminal.out.find("\r[ok  ] card "), std::string::npos) << "the verdict over the erased progress line";
}

TEST_F(Doctor, NeverLogsInNorShowsTheCodeNorWritesTheLog)
{
    useFaultCard(
        faultCard(R"("objects": [{"class": "certificate", "label": "Certificat de Signature CPS", "value_file": ")" +
                  card_.card().folder.string() + R"(/sig-cert.der"}])"));
    const auto json = run();
    const auto text = run(false);
    EXPECT_EQ(json.status("certificate"), "ok") << json.message("certificate");
    for (const auto* output : {&json.out, &json.err, &text.out, &text.err})
        EXPECT_FALSE(containsWord(*output, "7391")) << *output;
    const std::string calls = readFile(trace());
    // The token was read (C_GetTokenInfo), yet the trace holds no login and no signature.
    EXPECT_NE(calls.find("C_GetTokenInfo"), std::string::npos);
    EXPECT_EQ(calls.find("C_Login"), std::string::npos) << calls;
    EXPECT_EQ(calls.find("C_Sign"), std::string::npos) << calls;
    // Checked after both runs: neither may create the plug-in's log file.
    EXPECT_FALSE(std::filesystem::exists(profile_->logPath())) << "the plug-in's log is the plug-in's";
}

TEST_F(Doctor, LogFolderMissing)
{
    profile_ = std::make_unique<UserProfile>(false);
    // env_ still pointed at the old profile, so the new path must be set again.
    env_["USERPROFILE"] = profile_->path().string();
    const auto result = run();
    EXPECT_EQ(result.status("log"), "warn");
    EXPECT_NE(result.message("log").find("n'existe pas"), std::string::npos) << result.message("log");
    EXPECT_GE(result.exitCode, 1);
}

TEST_F(Doctor, BundleWithoutManifestOrTimeZones)
{
    std::filesystem::remove(bundleFolder() / "Contents" / "Resources" / "manifest.json");
    std::filesystem::remove(bundleFolder() / "Contents" / "Resources" / "tzdata");
    const auto result = run();
    EXPECT_EQ(result.status("resources"), "fail");
    EXPECT_NE(result.message("resources").find("manifest.json"), std::string::npos) << result.message("resources");
    EXPECT_EQ(result.status("timezone"), "fail");
    // Two fails make the overall status fail and the exit code 2.
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.report["status"].asString(), "fail");
}

TEST_F(Doctor, ReaderLibraryMissing)
{
    bundle_.removeLibrary("libapi_lec.so");
    const auto result = run();
    EXPECT_EQ(result.status("reader-library"), "fail");
    EXPECT_NE(result.message("reader-library").find("libapi_lec.so"), std::string::npos);
    EXPECT_EQ(result.status("readers"), "fail");
    // The reader library's absence fails reader-library and readers, but the card check still runs
    // and passes.
    EXPECT_EQ(result.status("card"), "ok") << "the other checks go on";
}

TEST_F(Doctor, ReadersMissingOrIncomplete)
{
    // Each run reads the scenario current at that moment: no reader fails, and a Vitale reader
    // alone warns.
    sims_.readerScenario(R"({"readers": []})");
    EXPECT_EQ(run().status("readers"), "fail");
    sims_.readerScenario(R"({"readers": [{"name": "Lecteur Vitale", "type": 1}]})");
    const auto onlyVitale = run();
    EXPECT_EQ(onlyVitale.status("readers"), "warn");
    EXPECT_NE(onlyVitale.message("readers").find("aucun lecteur CPS"), std::string::npos)
        << onlyVitale.message("readers");
}

TEST_F(Doctor, MicaMissing)
{
    bundle_.removeLibrary("libmica.so");
    const auto result = run();
    EXPECT_EQ(result.status("mica"), "warn");
    EXPECT_NE(result.message("mica").find("MICA est introuvable"), std::string::npos);
}

TEST_F(Doctor, CardLibraryMissing)
{
    bundle_.removeLibrary("libcps3_pkcs11.so");
    const auto result = run();
    EXPECT_EQ(result.status("card-library"), "fail") << result.message("card-library");
    EXPECT_EQ(result.status("card"), "fail");
    EXPECT_EQ(result.status("certificate"), "fail");
}

TEST_F(Doctor, NoCard)
{
    // The card library loads, but the token config holds no card, so card and certificate fail
    // while card-library passes.
    env_["SOFTHSM2_CONF"] = emptyTokenConfig().string();
    const auto result = run();
    EXPECT_EQ(result.status("card-library"), "ok");
    EXPECT_EQ(result.status("card"), "fail");
    EXPECT_NE(result.message("card").find("Aucune carte CPS"), std::string::npos);
    EXPECT_EQ(result.status("certificate"), "fail");
}

// flag is set on the fault token; status is the expected card verdict; shown is the text expected
// in details.pin_flags[0].
struct PinCase {
    const char* flag;
    const char* status;
    const char* shown;
};

class DoctorPinFlags : public Doctor, public ::testing::WithParamInterface<PinCase> {};

TEST_P(DoctorPinFlags, ReadFromTheTokenWithoutLoggingIn)
{
    // Builds "flags": ["<flag>"] inside the token.
    useFaultCard(faultCard(std::string(R"("flags": [")") + GetParam().flag + "\"]"));
    const auto result = run();
    EXPECT_EQ(result.status("card"), GetParam().status) << result.message("card");
    EXPECT_EQ(result.check("card")["details"]["pin_flags"][0].asString(), GetParam().shown);
    EXPECT_EQ(readFile(trace()).find("C_Login"), std::string::npos);
}

// A locked code fails the card check; final try and low count only warn.
INSTANTIATE_TEST_SUITE_P(Flags, DoctorPinFlags,
                         ::testing::Values(PinCase{"CKF_USER_PIN_LOCKED", "fail", "locked"},
                                           PinCase{"CKF_USER_PIN_FINAL_TRY", "warn", "final try"},
                                           PinCase{"CKF_USER_PIN_COUNT_LOW", "warn", "count low"}));

TEST_F(Doctor, CertificateExpiringInTenDays)
{
    const auto key = dir_ / "key.pem";
    const auto der = dir_ / "sig-cert.der";
    // A self-signed certificate valid for 10 days, with the test card's subject.
    const auto made =
        runProcess({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key.string(), "-out",
                    der.string(), "-outform", "DER", "-days", "10", "-subj", "/C=FR/CN=899700000001 Jean TEST"});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    useFaultCard(
        faultCard(R"("objects": [{"class": "certificate", "label": "Certificat de Signature CPS", "value_file": ")" +
                  der.string() + R"("}])"));
    const auto result = run();
    EXPECT_EQ(result.status("certificate"), "warn") << result.message("certificate");
    const int left = result.check("certificate")["details"]["days_left"].asInt();
    // Seconds pass between openssl and the check, so a count of whole days left may read 9 or 10.
    EXPECT_TRUE(left == 9 || left == 10) << left;
    EXPECT_NE(result.message("certificate").find("expire dans"), std::string::npos);
}

TEST_F(Doctor, CardWithoutSignatureCertificate)
{
    useFaultCard(faultCard(""));
    EXPECT_EQ(run().status("certificate"), "fail");
}

TEST_F(Doctor, ExpiredCaChain)
{
    InsurerBundle expired(InsurerBundle::Chain::expired, true);
    // The expired chain's cacert.p7b replaces the current one in the bundle under test.
    std::filesystem::copy_file(expired.resources() / "cacert.p7b", bundle_.resources() / "cacert.p7b",
                               std::filesystem::copy_options::overwrite_existing);
    const auto result = run();
    EXPECT_EQ(result.status("ca-chain"), "fail") << result.message("ca-chain");
    EXPECT_NE(result.message("ca-chain").find("n'est pas dans ses dates"), std::string::npos);
}

TEST_F(Doctor, CaChainMissingOrWithoutRoots)
{
    // Without the roots the check warns and reports roots_installed false. With cacert.p7b also
    // gone, the second run fails.
    std::filesystem::remove(bundle_.resources() / "cacert_roots.pem");
    const auto withoutRoots = run();
    EXPECT_EQ(withoutRoots.status("ca-chain"), "warn") << withoutRoots.message("ca-chain");
    EXPECT_FALSE(withoutRoots.check("ca-chain")["details"]["roots_installed"].asBool());
    std::filesystem::remove(bundle_.resources() / "cacert.p7b");
    EXPECT_EQ(run().status("ca-chain"), "fail");
}

// The proxy the plug-in would take and whether it opens a tunnel to the insurer: none, the environment's, or
// the one the host names (--proxy, its credentials in its address, which show nowhere).
TEST_F(Doctor, WithoutProxyTheConnectionIsDirect)
{
    const auto result = run();
    EXPECT_EQ(result.status("proxy"), "ok");
    EXPECT_EQ(result.message("proxy"), "Pas de proxy (aucun réglage) : connexion directe au web service.");
}

TEST_F(Doctor, ProxyOfTheEnvironmentOpensTheTunnel)
{
    // The message names the variable the proxy came from. The proxy's CONNECT log lines show the
    // tunnel was really opened.
    env_["https_proxy"] = openTinyproxy().url();
    const auto result = run();
    EXPECT_EQ(result.status("proxy"), "ok") << result.message("proxy");
    EXPECT_EQ(result.message("proxy"), "Le proxy " + openTinyproxy().url() +
                                           " (variable https_proxy) ouvre un tunnel vers le web service (HTTP 200).");
    EXPECT_EQ(result.status("endpoint"), "ok") << result.message("endpoint");
    EXPECT_FALSE(openTinyproxy().logLines("CONNECT").empty());
}

TEST_F(Doctor, ProxyAskingForCredentialsFailsWithItsCause)
{
    // Named without credentials, this proxy answers 407, and the endpoint check, going through it,
    // fails too.
    arguments_ = {"--proxy", squidProxy().url()};
    const auto result = run();
    EXPECT_EQ(result.status("proxy"), "fail");
    EXPECT_NE(result.message("proxy").find("demande une authentification (HTTP 407)"), std::string::npos)
        << result.message("proxy");
    EXPECT_EQ(result.status("endpoint"), "fail");
}

TEST_F(Doctor, ProxyCredentialsPassAndShowNowhere)
{
    const std::string address = squidProxy().url();
    // The credentials go into the address's user part: the scheme is cut off and user:password@ is
    // put before host:port. The message shows the address without them.
    arguments_ = {"--proxy", "http://" + std::string(kProxyUser) + ":" + kProxyPassword + "@" +
                                 address.substr(std::string("http://").size())};
    const auto json = run();
    const auto text = run(false);
    EXPECT_EQ(json.status("proxy"), "ok") << json.message("proxy");
    EXPECT_EQ(json.message("proxy"), "Le proxy " + address +
                                         " (paramètre \"Proxy\", identifiant fourni) ouvre un tunnel vers le web "
                                         "service (HTTP 200).");
    EXPECT_EQ(json.status("endpoint"), "ok") << json.message("endpoint");
    for (const auto* output : {&json.out, &json.err, &text.out, &text.err})
        expectNoCredential(*output, "the doctor's report");
}

TEST_F(Doctor, InsurerDown)
{
    // Closing the server before run leaves a port where nothing listens. The clock check then only
    // warns.
    SilentServer server;
    url_ = server.url();
    server.close();
    const auto result = run();
    EXPECT_EQ(result.status("endpoint"), "fail");
    EXPECT_NE(result.message("endpoint").find("La connexion à"), std::string::npos) << result.message("endpoint");
    EXPECT_EQ(result.status("clock"), "warn");
}

TEST_F(Doctor, ServerUnderAnotherCa)
{
    url_ = cardInsurer().lpsUrl({}, "untrusted");
    const auto result = run();
    EXPECT_EQ(result.status("endpoint"), "fail");
    EXPECT_NE(result.message("endpoint").find("connexion sécurisée"), std::string::npos) << result.message("endpoint");
}

// The plug-in refuses any other address than https: the check says so, whatever answers there.
class DoctorNotHttps : public Doctor, public ::testing::WithParamInterface<const char*> {};

TEST_P(DoctorNotHttps, EndpointFails)
{
    // plain_http gives an http address on the PKI server with /lps added; the other case gives a
    // file URL. Both must fail before any connection is claimed as verified.
    url_ = std::string(GetParam()) == "plain_http" ? cardInsurer().pkiUrl("valid", uniqueMarker()) + "/lps"
                                                   : "file:///etc/hostname";
    const auto result = run();
    EXPECT_EQ(result.status("endpoint"), "fail");
    EXPECT_EQ(result.message("endpoint"), "L'adresse " + url_ +
                                              " n'est pas en https : le plug-in refuse d'y envoyer ses demandes ; "
                                              "donnez l'adresse https:// du service (paramètre \"URL\").");
    EXPECT_EQ(result.message("endpoint").find("connexion sécurisée vérifiée"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Urls, DoctorNotHttps, ::testing::Values("plain_http", "file"),
                         caseName);

TEST_F(Doctor, EndsInTimeWhenTheServerNeverAnswers)
{
    // Left open, the server accepts the connection but never answers. The run must finish within
    // 30 seconds, and pcsc-readers, the last check, must still report.
    SilentServer server;
    url_ = server.url();
    const auto started = std::chrono::steady_clock::now();
    const auto result = run();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
    EXPECT_EQ(result.status("endpoint"), "fail") << result.message("endpoint");
    EXPECT_EQ(result.status("pcsc-readers").empty(), false) << "the checks after it still run";
}

struct ClockCase {
    int offset;
    const char* status;
};

class DoctorClock : public Doctor, public ::testing::WithParamInterface<ClockCase> {};

TEST_P(DoctorClock, AgainstTheInsurersDate)
{
    // date_offset shifts the insurer's date by that many seconds, and the tool reports the
    // opposite offset within 3 seconds. 0 passes, ±180 warns, 400 fails.
    url_ = cardInsurer().lpsUrl("date_offset=" + std::to_string(GetParam().offset));
    const auto result = run();
    EXPECT_EQ(result.status("clock"), GetParam().status) << result.message("clock");
    const auto offset = result.check("clock")["details"]["offset_seconds"].asInt();
    EXPECT_NEAR(offset, -GetParam().offset, 3);
}

INSTANTIATE_TEST_SUITE_P(Offsets, DoctorClock,
                         ::testing::Values(ClockCase{0, "ok"}, ClockCase{180, "warn"}, ClockCase{-180, "warn"},
                                           ClockCase{400, "fail"}));

// The ports the system shows (the fixture's sysfs tree), or a warning when there is none.
TEST_F(Doctor, SerialPortsAreThoseTheSystemShows)
{
    const auto result = run();
    EXPECT_EQ(result.status("serial-ports"), "ok");
    // The ports and their order come from the fixture's fake sysfs; the first carries the
    // description FT232R USB UART.
    EXPECT_EQ(result.message("serial-ports"),
              "Ports série trouvés : /dev/ttyUSB0, /dev/ttyACM0, /dev/ttyS2, /dev/ttyS10.");
    EXPECT_EQ(result.check("serial-ports")["details"]["ports"][0]["description"].asString(), "FT232R USB UART");

    // An empty sysfs tree gives an empty port list and a warning.
    const FakeSysfs none;
    env_["SYSFS_PATH"] = none.root().string();
    const auto without = run();
    EXPECT_EQ(without.status("serial-ports"), "warn");
    EXPECT_TRUE(without.check("serial-ports")["details"]["ports"].empty());
    EXPECT_NE(without.message("serial-ports").find("Aucun port série trouvé"), std::string::npos)
        << without.message("serial-ports");
}

TEST_F(Doctor, PcscServiceAbsent)
{
    // The client socket name points at a file that does not exist in dir_, so the service cannot
    // be reached.
    env_["PCSCLITE_CSOCK_NAME"] = (dir_ / "no-pcscd.comm").string();
    const auto result = run();
    EXPECT_EQ(result.status("pcsc-readers"), "warn");
    EXPECT_NE(result.message("pcsc-readers").find("ne répond pas"), std::string::npos)
        << result.message("pcsc-readers");
}

TEST_F(Doctor, PcscReaderOfTheService)
{
    // The reader's variables are copied into env_ so the tool's smart-card service sees it. The
    // reader lives until the end of the test, past run.
    VirtualReader reader;
    HostOptions options;
    reader.addTo(options);
    for (const auto& [name, value] : options.env)
        env_[name] = value;
    const auto result = run();
    EXPECT_EQ(result.status("pcsc-readers"), "ok") << result.message("pcsc-readers");
    EXPECT_EQ(result.check("pcsc-readers")["details"]["readers"][0].asString(), VirtualReader::kName);
}

// Runs without the fixture. An unknown argument gives exit code 3, outside the 0 to 2 that run
// accepts, and the usage text on standard error.
TEST(DoctorCommandLine, RefusesAnUnknownArgument)
{
    const auto run = runProcess({doctorPath().string(), "--verbose"});
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_NE(run.err.find("usage: kavo-doctor"), std::string::npos);
}

} // namespace
