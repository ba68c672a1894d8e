// Command 15 through the host harness against the local insurer (sim/insurer): answers and their times,
// compressed, broken and empty answers, the time-out parameter, mutual TLS, the server's certificate,
// the TLS fallback, the log of the exchange, and command 3 between two requests. The plug-in's copy holds
// the test PKI's chain, so that start-up downloads nothing and the insurer's certificate verifies.

#include "tests/support/case_names.h"
#include "tests/support/expected_file.h"
#include "tests/support/host_session.h"
#include "tests/support/insurer.h"
#include "tests/support/soap_exchange.h"
#include "tests/support/texts.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <regex>
#include <thread>

namespace {

using namespace testing_support;

// Shared opening of the errors for a transfer that yields no answer: an empty body, a time-out, a
// missing client certificate, a refused server certificate or a failed handshake. The tests add "
// : " and the cause to it.
constexpr const char* kEmptyAnswer = "La reponse du web service est vide";

// Looks up the answer file the simulator serves under a name such as "hri/complete", so that the
// host's result text can be compared with it byte for byte.
std::string answerFile(const std::string& name) { return insurerAnswer(name); }

// Whether the lines hold lines matching the patterns, in that order (others may come between).
::testing::AssertionResult holdsInOrder(const std::vector<std::string>& lines, const std::vector<std::string>& patterns)
{
    // The cursor only moves forward, so a later pattern can never match a line that comes before
    // an earlier pattern's match. An empty pattern list succeeds at once, as the out_of_range
    // time-out case relies on.
    auto line = lines.begin();
    for (const std::string& pattern : patterns) {
        // std::regex_match must match the whole line, which is why callers end partial patterns
        // with ".*" or allow a trailing "\r?". A malformed pattern throws std::regex_error and
        // fails the test.
        const std::regex expected(pattern);
        line = std::find_if(line, lines.end(), [&](const std::string& l) { return std::regex_match(l, expected); });
        if (line == lines.end())
            return ::testing::AssertionFailure() << "no line matching " << pattern << " in its place";
        // Moving one past the match stops two patterns from being satisfied by the same line. For
        // example, the patterns "A" and "A" need two separate matching lines.
        ++line;
    }
    return ::testing::AssertionSuccess();
}

std::string quoted(const std::string& text)
{
    // Puts a backslash before each regex metacharacter; "$&" in the replacement stands for the
    // whole match. For example, "/tmp/client.p12" becomes "/tmp/client\.p12", so paths and French
    // causes with parentheses can sit inside holdsInOrder patterns.
    return std::regex_replace(text, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)");
}

// Every parameterised suite below derives from this fixture, so they all share SoapExchange's
// send, url, received, log and session_.
class SendSoap : public SoapExchange {};

TEST_F(SendSoap, AnswersTheBodyWithTheTimesOfTheExchange)
{
    const HostResult result = send(url());
    // The last answer is the one for command 15, whatever calls the exchange ran before it.
    const Json::Value answer = result.json(result.answers.size() - 1);
    EXPECT_EQ(answer["status"], "ok");
    EXPECT_EQ(answer["result"].asString(), answerFile("hri/complete"));
    // The pattern is a fixed-width date and time with six fractional digits. Because every stamp
    // has the same width, comparing the two as strings with EXPECT_LE orders them in time.
    const std::regex time(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{6})");
    const std::string requested = answer["horodatage"]["DH_requete"].asString();
    const std::string answered = answer["horodatage"]["DH_reponse"].asString();
    EXPECT_TRUE(std::regex_match(requested, time)) << requested;
    EXPECT_TRUE(std::regex_match(answered, time)) << answered;
    EXPECT_LE(requested, answered);
    // JsonCpp returns the member names in sorted order, so this checks that exactly these three
    // members are present and no others.
    EXPECT_EQ(answer.getMemberNames(), (std::vector<std::string>{"horodatage", "result", "status"}));
}

// The length goes first, so that any server takes the body (a strict HTTP/1.0 one refuses chunks), and
// nothing waits for a "100 Continue" a server or a proxy may never send.
TEST_F(SendSoap, PostsTheEnvelopeWithItsLengthAndTheTwoHeaders)
{
    send(url());
    const auto requests = received();
    ASSERT_EQ(requests.size(), 1u);
    const Json::Value& headers = requests[0]["headers"];
    EXPECT_EQ(requests[0]["server"], "insurer");
    EXPECT_EQ(headers["Accept-Encoding"], "gzip,deflate");
    EXPECT_EQ(headers["Content-Type"], "application/soap+xml; charset=utf-8");
    // The length must equal the signed envelope's size in bytes, and the recorded body must be
    // that envelope unchanged.
    EXPECT_EQ(headers["Content-Length"], std::to_string(signedEnvelope().size()));
    EXPECT_FALSE(headers.isMember("Transfer-Encoding"));
    EXPECT_FALSE(headers.isMember("Expect"));
    EXPECT_EQ(requests[0]["body"].asString(), signedEnvelope());
}

// A strict HTTP/1.0 server knows neither chunks nor "Expect": commands 15 and 5 pass through it.
TEST_F(SendSoap, StrictHttp10ServerTakesTheRequest)
{
    // The second argument of url picks the insurer's server. Answer 1 follows answer 0, which
    // belongs to the URL call, in the exchange that send builds.
    const HostResult result = send(url({}, "http10"));
    EXPECT_EQ(result.json(1)["result"].asString(), answerFile("hri/complete")) << last(result);
    // Exactly one request must reach the server, so the plain HTTP/1.0 exchange needed no retry.
    ASSERT_EQ(received().size(), 1u);
    EXPECT_EQ(received()[0]["body"].asString(), signedEnvelope());
}

// One answer shape served by the simulator, together with what the host and the log must show for
// it.
struct AnswerCase {
    const char* name;
    const char* options; // the simulator's
    const char* file;    // the answer the host gets, as the file holds it
    const char* status;  // in the log
};

class SendSoapAnswer : public SendSoap, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(SendSoapAnswer, ComesBackAsTheInsurerWroteIt)
{
    const HostResult result = send(url(GetParam().options));
    EXPECT_EQ(result.json(1)["result"].asString(), answerFile(GetParam().file));
    // Exactly one final log line must carry the case's HTTP status, including 500 for a SOAP
    // fault.
    EXPECT_EQ(count(log(), std::string("INFO : Terminé. HTTP statut: ") + GetParam().status), 1u);
}

// In corrupt_gzip_raw the answer claims gzip but is not gzip, and the host gets the plain bytes of
// hri/minimal. In fault_with_500 the fault body comes back as the result despite the 500 status.
INSTANTIATE_TEST_SUITE_P(Answers, SendSoapAnswer,
                         ::testing::Values(AnswerCase{"plain", "", "hri/complete", "200"},
                                           AnswerCase{"gzip_inflated", "encoding=gzip", "hri/complete", "200"},
                                           AnswerCase{"deflate_inflated", "encoding=deflate", "hri/complete", "200"},
                                           AnswerCase{"bare_deflate_inflated", "encoding=raw-deflate", "hri/complete",
                                                      "200"},
                                           AnswerCase{"corrupt_gzip_raw", "encoding=corrupt-gzip&answer=hri/minimal",
                                                      "hri/minimal", "200"},
                                           AnswerCase{"fault_with_500", "answer=fault&status=500", "fault", "500"},
                                           AnswerCase{"other_service", "answer=imt", "imt", "200"}),
                         caseName);

// Without any command 5 before it, command 15 dumps its exchange in the folder of its request's service,
// the warning of an answer that says gzip and is not included.
TEST_F(SendSoap, DumpsInTheFolderOfItsRequestsService)
{
    send(url("encoding=corrupt-gzip"));
    // The dump folder is named after the request's service and sits beside the log file;
    // directory_iterator throws if it was never created.
    const auto folder = session_.profile().logPath().parent_path() / "HRI";
    std::vector<std::string> suffixes;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name.starts_with("curl_")) << name;
        // Each name keeps only its part from the last underscore on, so the varying stamp in
        // "curl_<stamp>_answer.xml" drops out of the comparison.
        suffixes.push_back(name.substr(name.rfind('_')));
    }
    // Sorting makes the comparison independent of the order in which the directory lists its
    // entries.
    std::sort(suffixes.begin(), suffixes.end());
    EXPECT_EQ(suffixes, (std::vector<std::string>{"_answer.xml", "_request.xml", "_warning.txt"}));
}

// An answer that is not well-formed XML in UTF-8 is refused, naming the byte, as command 5 refuses it: the
// JSON library would otherwise write its bytes as other characters.
TEST_F(SendSoap, AnswerThatIsNoUtf8IsRefused)
{
    // Each refusal names the first bad byte and its offset in the answer: an invalid UTF-8 byte in
    // the first case, a reference to U+0000 in the second.
    EXPECT_EQ(last(send(url("answer=broken/latin1"))),
              errorText("La réponse du web service n'est pas de l'UTF-8 valide (0xE9 à l'octet 467) : elle est refusée."));
    EXPECT_EQ(last(send(url("answer=broken/nul_reference"))),
              errorText("La réponse du web service n'est pas un document XML bien formé (référence au caractère "
                        "U+0000, interdit en XML, à l'octet 465) : elle est refusée."));
}

TEST_F(SendSoap, EmptyBodyFails)
{
    // HTTP 200 with no body is an error, not an empty "ok" result.
    EXPECT_EQ(errorMessage(last(send(url("status=200&body=empty")))),
              std::string(kEmptyAnswer) + " : le serveur a répondu HTTP 200 sans contenu.");
    // A single request shows that the empty answer was not retried.
    EXPECT_EQ(received().size(), 1u);
}

// libcurl refuses a negative time-out: it is refused first, naming the parameter, and the command after
// it works.
TEST_F(SendSoap, ANegativeTimeoutIsRefusedBeforeSending)
{
    // The third listed call is command 15 sent while Timeout is -1, and its answer is checked at
    // index 2. A later command 15 must succeed after Timeout is reset to 5. The single request
    // received shows that the refused call sent nothing.
    const HostResult result =
        send(url(), "{}", {call(kSetParameter, "URL", url()), call(kSetParameter, "Timeout", "-1"),
                           call(kSendSoap, signedEnvelope(), "{}"), call(kSetParameter, "Timeout", "5")});
    EXPECT_EQ(errorMessage(result.answer(2).value_or("")),
              "Le paramètre \"Timeout\" doit être un nombre de secondes positif ou nul (0 pour aucune limite) : -1 "
              "est refusé.");
    EXPECT_EQ(result.json(5)["status"], "ok");
    EXPECT_EQ(received().size(), 1u);
}

// One way of setting Timeout, with the answer, the log lines in order, and the number of requests
// it must lead to.
struct TimeoutCase {
    const char* name;
    // A null pointer means the Timeout call is left out entirely, which is not the same as setting
    // it to an empty string.
    const char* timeout; // nullptr: never set
    const char* options;
    // "ok" only checks the last answer's status; any other value must equal the whole last answer
    // text.
    std::string answer;                // "ok" or the error text
    std::vector<std::string> logLines; // patterns, in order
    std::size_t requests;
};

class SendSoapTimeout : public SendSoap, public ::testing::WithParamInterface<TimeoutCase> {};

TEST_P(SendSoapTimeout, ReadsTheParameter)
{
    std::vector<std::string> before;
    // The parameter is set before send's own URL call, so it is in force when command 15 runs.
    if (GetParam().timeout)
        before.push_back(call(kSetParameter, "Timeout", GetParam().timeout));
    const HostResult result = send(url(GetParam().options), "{}", before);
    const std::string answer = last(result);
    if (GetParam().answer == "ok") {
        EXPECT_EQ(result.json(result.answers.size() - 1)["status"], "ok") << answer;
    } else {
        EXPECT_EQ(answer, GetParam().answer);
    }
    EXPECT_TRUE(holdsInOrder(log(), GetParam().logLines));
    EXPECT_EQ(received().size(), GetParam().requests);
}

// The cases show that with no Timeout the whole transfer is capped at 10 s and stalls are not
// watched. With Timeout 0 the whole-transfer limit is lifted, yet the connection is capped at 30 s
// and a transfer slower than 1 byte/s for 60 s is stopped. "30s" is read as 30. Non-numeric or
// out-of-range values come back as the stoi exception texts, and no request is sent.
INSTANTIATE_TEST_SUITE_P(
    Values, SendSoapTimeout,
    ::testing::Values(
        TimeoutCase{"none",
                    nullptr,
                    "",
                    "ok",
                    {"INFO : No timeout set", R"(INFO : CURL : CURLOPT_TIMEOUT = 10\(10\), res=No error)",
                     R"(INFO : CURL : CURLOPT_CONNECTTIMEOUT = 30\(limits\.connectSeconds\), res=No error)",
                     R"(INFO : CURL : CURLOPT_LOW_SPEED_TIME = 0\(0\), res=No error)"},
                    1},
        // No limit for libcurl: the connection and a stalled transfer are bounded all the same.
        TimeoutCase{"zero_still_bounded",
                    "0",
                    "",
                    "ok",
                    {"INFO : Timeout : 0", R"(INFO : CURL : CURLOPT_TIMEOUT = 0\(timeout\), res=No error)",
                     R"(INFO : CURL : CURLOPT_CONNECTTIMEOUT = 30\(limits\.connectSeconds\), res=No error)",
                     R"(INFO : CURL : CURLOPT_LOW_SPEED_LIMIT = 1\(1\), res=No error)",
                     R"(INFO : CURL : CURLOPT_LOW_SPEED_TIME = 60\(limits\.stallSeconds\), res=No error)"},
                    1},
        TimeoutCase{"seconds_before_a_letter",
                    "30s",
                    "",
                    "ok",
                    {"INFO : Timeout : 30s", R"(INFO : CURL : CURLOPT_TIMEOUT = 30\(timeout\), res=No error)"},
                    1},
        TimeoutCase{"delayed_insurer",
                    "1",
                    "delay=3",
                    errorText(std::string(kEmptyAnswer) + " : le délai de 1 s est dépassé (paramètre \\\"Timeout\\\")."),
                    {"INFO : Timeout : 1", R"(INFO : CURL : CURLOPT_TIMEOUT = 1\(timeout\), res=No error)",
                     "INFO : Terminé. HTTP statut: [0-9]+",
                     R"(ERROR: Erreur curl: Timeout was reached : le délai de 1 s est dépassé \(paramètre "Timeout"\))"},
                    1},
        TimeoutCase{"not_a_number", "x", "", errorText("invalid stoi argument"), {"INFO : Timeout : x"}, 0},
        TimeoutCase{"out_of_range", "99999999999", "", errorText("stoi argument out of range"), {}, 0}),
    caseName);

// The plug-in's own lines from the client's set-up at start-up to the end of command 15 (libcurl's trace and
// the lines of a message after its first left out): every option with its expression, in order.
std::string exchangeLines(const std::vector<std::string>& lines)
{
    // If the initialisation line is missing, first is the end and the result is empty. If no "SOAP
    // de retour" line follows, last is the end and every line up to the end is kept.
    const auto first = std::find(lines.begin(), lines.end(), "INFO : Initialisation de CURL.");
    const auto last =
        std::find_if(first, lines.end(), [](const std::string& l) { return l.starts_with("DEBUG: SOAP de retour"); });
    std::string kept;
    // The "line <= last" check keeps the first "SOAP de retour" line itself and stops right after
    // it.
    for (auto line = first; line != lines.end() && line <= last; ++line) {
        // Only lines that open with a level prefix are kept; the continuation lines of a
        // multi-line message have none. libcurl's trace lines begin with "DEBUG: (CURL" and are
        // dropped.
        const bool ownLine = std::regex_search(*line, std::regex("^(INFO |WARN |ERROR|DEBUG): "));
        if (ownLine && !line->starts_with("DEBUG: (CURL"))
            kept += *line + "\n";
    }
    return kept;
}

TEST_F(SendSoap, LogsEveryOptionAndTheExchange)
{
    const std::string target = url();
    send(target);
    // The masks replace the parts that change from run to run: the port and tag of the address,
    // the temporary bundle and profile folders, the dump stamp, pointer values and libcurl's
    // version. The expected file can then stay fixed.
    const auto lines = log();
    EXPECT_TRUE(
        matchesExpectedFile(exchangeLines(lines), "send_soap_log.txt",
                            standardMasks({{"address", std::regex(R"(https://127\.0\.0\.1:\d+/lps\?tag=[\w-]+)")},
                                           {"bundle", std::regex(R"(/\S*/kavo-bundle-[^/\s]+)")},
                                           {"profile", std::regex(R"(/\S*/kavo-profile-[^/\s]+)")},
                                           {"stamp", std::regex(R"(curl_\d{4}-\d{2}-\d{2}T\d{2}_\d{2}_\d{2}Z)")},
                                           {"pointer", std::regex("0x[0-9a-f]{2,}")},
                                           {"version", std::regex("libcurl version: (.*)")}})));
    // libcurl's trace shows the request; the answer's headers and body follow their lines.
    EXPECT_TRUE(holdsInOrder(lines, {R"(DEBUG: \(CURL OUT HEADER\) POST /lps\?tag=\S+ HTTP/1\.1\r?)",
                                     "INFO : Retour entête:", "HTTP/1.1 200 OK\r?", "INFO : Retour corps:",
                                     R"(<\?xml version="1.0" encoding="UTF-8"\?>)"}));
}

TEST_F(SendSoap, CommandThreeDestroysTheHandleAndTheNextRequestMakesOne)
{
    // session_.run is called directly, so answer indices follow this list: answer 1 is command 3
    // and answer 2 is command 15.
    const HostResult result =
        session_.run({call(kSetParameter, "URL", url()), call(3), call(kSendSoap, signedEnvelope(), "{}")});
    EXPECT_EQ(result.answer(1), "{}");
    EXPECT_EQ(result.json(2)["status"], "ok");
    // The handle is created, destroyed by command 3 and created again, and only then come the CA
    // check and the send.
    EXPECT_TRUE(
        holdsInOrder(log(), {"INFO : Initialisation instance curl", "INFO : Destruction instance curl",
                             "INFO : Initialisation instance curl", "INFO : Vérification des certificats CA IGC",
                             "INFO : Envoi du SOAP", "INFO : Terminé. HTTP statut: 200"}));
}

// Mutual TLS: the insurer's "mutual" server asks for a certificate of the test PKI's client CA.
std::string mutual(const std::string& members) { return R"({"mutual": {)" + members + "}}"; }

std::string member(const std::string& name, const std::filesystem::path& value)
{
    // The path string goes into the JSON unescaped, so it has to be free of quotes and backslashes
    // to stay valid JSON.
    return "\"" + name + "\": \"" + value.string() + "\"";
}

TEST_F(SendSoap, MutualTlsWithPkcs12)
{
    const std::string options =
        mutual(member("cert", insurerPki() / "client.p12") + ", " + member("password", kClientP12Password));
    const HostResult result = send(url({}, "mutual"), options);
    EXPECT_EQ(result.json(1)["result"].asString(), answerFile("hri/complete"));
    // The log names each libcurl option with the expression it came from. The key password shows
    // only as ten asterisks.
    EXPECT_TRUE(holdsInOrder(
        log(), {"INFO : CURL : CURLOPT_SSLCERT = " + quoted((insurerPki() / "client.p12").string()) +
                    R"(\(v\.cert\.c_str\(\)\), res=No error)",
                R"(INFO : CURL : CURLOPT_SSLCERTTYPE = P12\("P12"\), res=No error)",
                R"(INFO : CURL : CURLOPT_KEYPASSWD = \*{10}\(v\.passwd\.value\(\)\.c_str\(\)\), res=No error)",
                "INFO : Connexion mutuelle", "INFO :     Type certificat: PKCS12",
                "INFO :     Certificat: " + quoted((insurerPki() / "client.p12").string())}));
    // The password shows nowhere: not in the log, not in the answers.
    EXPECT_EQ(session_.profile().log().find(kClientP12Password), std::string::npos);
    // result.out holds what the host received, so the password must be absent there as well as in
    // the log.
    EXPECT_EQ(result.out.find(kClientP12Password), std::string::npos);
}

TEST_F(SendSoap, MutualTlsWithPem)
{
    const std::string options =
        mutual(member("cert", insurerPki() / "client.pem") + ", " + member("key", insurerPki() / "client.key"));
    const HostResult result = send(url({}, "mutual"), options);
    EXPECT_EQ(result.json(1)["result"].asString(), answerFile("hri/complete"));
    EXPECT_TRUE(
        holdsInOrder(log(), {R"(INFO : CURL : CURLOPT_SSLCERTTYPE = PEM\("PEM"\), res=No error)",
                             "INFO : CURL : CURLOPT_SSLKEY = " + quoted((insurerPki() / "client.key").string()) +
                                 R"(\(v\.key\.value\(\)\.c_str\(\)\), res=No error)",
                             R"(INFO : CURL : CURLOPT_SSLKEYTYPE = PEM\("PEM"\), res=No error)",
                             "INFO : Connexion mutuelle", "INFO :     Type certificat: PEM",
                             "INFO :     Certificat: .*client.pem", "INFO :     Clé: .*client.key"}));
}

TEST_F(SendSoap, ServerAskingForACertificateRefusesARequestWithout)
{
    // The cause must appear twice: at the end of the host's error and in the ERROR line.
    const std::string cause = "le serveur demande un certificat client et aucun n'a été fourni (option \"mutual\")";
    EXPECT_EQ(errorMessage(last(send(url({}, "mutual")))), std::string(kEmptyAnswer) + " : " + cause + ".");
    EXPECT_TRUE(holdsInOrder(log(), {"ERROR: Erreur curl: .* : " + quoted(cause)}));
    // The handshake fails, so no HTTP request is ever recorded by the server.
    EXPECT_TRUE(received().empty());
}

// An invalid "mutual" option, the error text the host gets for it, and its log line.
struct MutualFailureCase {
    const char* name;
    std::string options;
    std::string message;
    // An empty log line skips the log check, as for cert_member_missing, whose error comes from
    // the JSON reader.
    std::string logLine; // empty: none asked for
};

class MutualTlsFailure : public SendSoap, public ::testing::WithParamInterface<MutualFailureCase> {};

TEST_P(MutualTlsFailure, AnswersItsTextBeforeAnyConnection)
{
    // Every case targets the "mutual" server, so an empty received() shows that each option was
    // refused before any request was sent.
    EXPECT_EQ(last(send(url({}, "mutual"), GetParam().options)), errorText(GetParam().message));
    if (!GetParam().logLine.empty()) {
        EXPECT_EQ(count(log(), GetParam().logLine), 1u) << GetParam().logLine;
    }
    EXPECT_TRUE(received().empty());
}

// A copy of the client's PKCS#12 file whose extension is in capitals.
std::filesystem::path upperCaseP12()
{
    // Both statics live until the program ends. The copy is made only on the first call, although
    // the table calls this function twice, so copy_file never finds its target already there.
    static const TempDir folder("kavo-p12");
    static const std::filesystem::path copy = [] {
        std::filesystem::copy_file(insurerPki() / "client.p12", folder / "client.P12");
        return folder / "client.P12";
    }();
    return copy;
}

// A ".P12" extension written in capitals is treated like an unknown extension such as ".crt": both
// give "Certificat invalide". That case's log line shows the path of the certificate.
INSTANTIATE_TEST_SUITE_P(
    Table, MutualTlsFailure,
    ::testing::Values(
        MutualFailureCase{"certificate_missing", mutual(member("cert", "/nowhere/client.p12")),
                          "PKCS12: Certificat non trouvé", "ERROR: Certificate /nowhere/client.p12 not found"},
        MutualFailureCase{"pkcs12_without_password", mutual(member("cert", insurerPki() / "client.p12")),
                          "PKCS12: Aucun mot de passe fourni pour le certificat",
                          "ERROR: No password for certificate " + (insurerPki() / "client.p12").string()},
        MutualFailureCase{"pem_without_key", mutual(member("cert", insurerPki() / "client.pem")),
                          "PEM: Aucune clé fournie pour le certificat",
                          "ERROR: No key for certificate " + (insurerPki() / "client.pem").string()},
        MutualFailureCase{"pem_key_missing",
                          mutual(member("cert", insurerPki() / "client.pem") + ", " + member("key", "/nowhere/k.pem")),
                          "PEM: Clé non trouvée", "ERROR: Key /nowhere/k.pem not found"},
        MutualFailureCase{"unknown_extension", mutual(member("cert", insurerPki() / "chain.crt")),
                          "Certificat invalide",
                          "ERROR: Connexion mutuelle: Impossible de déterminer le type de certificat."},
        MutualFailureCase{"extension_in_capitals",
                          mutual(member("cert", upperCaseP12()) + ", " + member("password", kClientP12Password)),
                          "Certificat invalide", "ERROR:     Certificat: " + upperCaseP12().string()},
        MutualFailureCase{"cert_member_missing", mutual(member("key", insurerPki() / "client.key")),
                          "json at_unwrap: no value at mutual.cert.", ""}),
    caseName);

// The insurer's certificate is verified: under the CA file, and for the name of the URL.
// Each refusal names its cause, for the host and in the ERROR line; nothing reaches the insurer.
struct RefusedServerCase {
    // server selects the insurer's server with the flawed certificate; cause is the French text
    // expected after the shared opening.
    const char* name;
    const char* server;
    const char* cause;
};

class ServerCertificate : public SendSoap, public ::testing::WithParamInterface<RefusedServerCase> {};

TEST_P(ServerCertificate, NotVerifiedIsATransferErrorWithItsCause)
{
    EXPECT_EQ(errorMessage(last(send(url({}, GetParam().server)))),
              std::string(kEmptyAnswer) + " : " + GetParam().cause + ".");
    // Status 0 is logged because the TLS failure comes before any HTTP answer exists.
    EXPECT_TRUE(holdsInOrder(log(), {"INFO : Terminé. HTTP statut: 0",
                                     "ERROR: Erreur curl: SSL peer certificate or SSH remote key was not OK : " +
                                         quoted(GetParam().cause)}));
    EXPECT_TRUE(received().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Servers, ServerCertificate,
    ::testing::Values(
        RefusedServerCase{"wrong_name", "wrong_name", "le certificat du serveur ne porte pas le nom 127.0.0.1"},
        RefusedServerCase{"untrusted", "untrusted",
                          "le certificat du serveur n'est pas émis par l'IGC Santé (il ne remonte pas à la chaîne de "
                          "certification cacert.crt)"},
        RefusedServerCase{"expired", "expired", "le certificat du serveur a expiré"},
        RefusedServerCase{"weak_key", "weak_key",
                          "le certificat du serveur a une clé trop faible (RSA ou DH de moins de 2048 bits)"},
        RefusedServerCase{"sha1_signature", "sha1",
                          "le certificat du serveur est signé par un algorithme trop faible (SHA-1 ou moins)"}),
    caseName);

// The log line written once the first handshake, made with TLS 1.3 and forced ciphers, has failed
// and the automatic retry begins.
constexpr const char* kFallback = "INFO : TLS1.3 avec ciphers forcés a échoué, tentative en mode automatique.";

// The "flaky" server answers its first connection with no TLS at all (result 35), the next one properly.
TEST_F(SendSoap, FailedHandshakeIsTriedOnceMoreWithDefaultVersionsAndCiphers)
{
    const HostResult result = send(url({}, "flaky"));
    EXPECT_EQ(result.json(1)["result"].asString(), answerFile("hri/complete"));
    // After the fallback line, the retry must reset the TLS version to libcurl's default maximum
    // and clear both cipher lists before it succeeds.
    EXPECT_TRUE(
        holdsInOrder(log(), {"INFO : Connexion à .*", kFallback,
                             R"(INFO : CURL : CURLOPT_SSLVERSION = 65536\(CURL_SSLVERSION_MAX_DEFAULT\), res=No error)",
                             R"(INFO : CURL : CURLOPT_TLS13_CIPHERS = 0x0\(nullptr\), res=No error)",
                             R"(INFO : CURL : CURLOPT_SSL_CIPHER_LIST = 0x0\(nullptr\), res=No error)",
                             "INFO : Terminé. HTTP statut: 200"}));
    // Only one request is recorded because the first connection failed before HTTP began.
    EXPECT_EQ(received().size(), 1u);
}

TEST_F(SendSoap, SecondFailedHandshakeIsFinal)
{
    const std::string cause = "le serveur 127.0.0.1 ne répond pas en TLS à cette adresse";
    EXPECT_EQ(last(send(url({}, "garbage"))), errorText(std::string(kEmptyAnswer) + " : " + cause + "."));
    const auto messages = log();
    // The fallback happens once, and the second failure is the final error, with no third attempt.
    EXPECT_EQ(count(messages, kFallback), 1u);
    EXPECT_EQ(count(messages, "ERROR: Erreur curl: SSL connect error : " + cause), 1u);
}


// Answers past their size are refused with a clear error, without the harness growing to hold them, and the
// log keeps nothing of the refused body.
struct OversizedCase {
    // An answer kind past the size limit and the error the host must get for it.
    const char* name;
    const char* options;
    std::string message;
};

class OversizedAnswer : public SendSoap, public ::testing::WithParamInterface<OversizedCase> {};

TEST_P(OversizedAnswer, IsRefused)
{
    EXPECT_EQ(last(send(url(GetParam().options))), errorText(GetParam().message));
    // The log stays under 1 MiB even though the bodies reach 16 MiB or more, so no copy of the
    // refused body was written.
    EXPECT_LT(session_.profile().log().size(), 1024u * 1024u) << "the log holds no copy of the refused body";
}

constexpr const char* kTooLarge = "La réponse du web service dépasse la taille admise (16 Mio) : elle est refusée.";

// 17825792 is 17 × 1048576, just over the 16 MiB limit. The gzip bomb pads 67108864 bytes (64 MiB)
// before compression, so only the inflated size crosses the limit.
INSTANTIATE_TEST_SUITE_P(
    Answers, OversizedAnswer,
    ::testing::Values(OversizedCase{"endless_chunked_body", "body=endless", kTooLarge},
                      OversizedCase{"body_of_17_mib", "pad=17825792", kTooLarge},
                      OversizedCase{"gzip_bomb", "encoding=gzip&pad=67108864",
                                    "La réponse du web service dépasse la taille admise une fois décompressée (16 "
                                    "Mio) : elle est refusée."}),
    caseName);

// An answer within its limit reaches the host whole; the log keeps one copy of it, cut past 2 MiB.
TEST_F(SendSoap, LargeAnswerIsWholeForTheHostAndLoggedOnceCut)
{
    // 3 × 1024 × 1024 = 3145728, the total that the truncation note must name.
    constexpr std::size_t kSize = 3 * 1024 * 1024;
    const HostResult result = send(url("pad=" + std::to_string(kSize)));
    const std::string answer = result.json(1)["result"].asString();
    EXPECT_EQ(answer.size(), kSize);
    EXPECT_TRUE(answer.starts_with(answerFile("hri/complete")));
    const std::string logText = session_.profile().log();
    std::size_t copies = 0;
    // Searching from at + 1 counts every occurrence. Both the opening and the closing tag contain
    // "ConsulterHistoriqueResponse>", so exactly 2 means one copy of the answer start was logged.
    for (auto at = logText.find("ConsulterHistoriqueResponse>"); at != std::string::npos;
         at = logText.find("ConsulterHistoriqueResponse>", at + 1))
        ++copies;
    EXPECT_EQ(copies, 2u) << "its start and end tags, once";
    // The log is smaller than the answer itself, so the logged copy was cut.
    EXPECT_LT(logText.size(), kSize);
    const std::regex note(R"(\[\.\.\. \d+ octets de plus non écrits, sur 3145728\])");
    const auto lines = log();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return std::regex_match(l, note); }),
              1);
}

// A part of an answer is no answer: the host gets an error, never "ok" with the part.
struct CutShortCase {
    // A way of cutting an answer short and the reason the error must give for it.
    const char* name;
    const char* timeout;
    const char* options;
    const char* reason;
};

class CutShortAnswer : public SendSoap, public ::testing::WithParamInterface<CutShortCase> {};

TEST_P(CutShortAnswer, IsAnError)
{
    // Timeout is always set here, to 10 s for the closed or cut cases and to 2 s for the stall
    // case.
    const HostResult result = send(url(GetParam().options), "{}", {call(kSetParameter, "Timeout", GetParam().timeout)});
    EXPECT_EQ(errorMessage(last(result)), std::string("La réponse du web service est incomplète (") +
                                              GetParam().reason + ") : elle est refusée.");
}

// The connection closes 2000 bytes into the body, with or without chunked encoding, or stalls
// there until the 2 s limit. In the cut-stream cases HTTP delivers the whole declared length, but
// the compressed data inside it ends early.
INSTANTIATE_TEST_SUITE_P(
    Answers, CutShortAnswer,
    ::testing::Values(CutShortCase{"closed_before_its_length", "10", "close_after=2000",
                                   "la connexion a été fermée avant la fin de la réponse"},
                      CutShortCase{"chunks_without_their_end", "10", "close_after=2000&transfer=chunked",
                                   "la connexion a été fermée avant la fin de la réponse"},
                      CutShortCase{"time_out_within_the_body", "2", "stall_after=2000",
                                   "le délai de 2 s est dépassé (paramètre \"Timeout\")"},
                      // Whole over HTTP (its length said so), but the compressed stream stops short.
                      CutShortCase{"gzip_stream_cut", "10", "encoding=cut-gzip", "flux gzip tronqué"},
                      CutShortCase{"deflate_stream_cut", "10", "encoding=cut-deflate", "flux deflate tronqué"}),
    caseName);

TEST_F(SendSoap, WholeChunkedAnswerIsStillAnAnswer)
{
    // Chunked encoding alone is no fault: a chunked answer that ends properly is accepted whole.
    const HostResult result = send(url("transfer=chunked"));
    EXPECT_EQ(result.json(1)["result"].asString(), answerFile("hri/complete"));
}

// The signed assertion and the patient's data never leave but over TLS, and a local file is no answer.
class NotHttpsUrl : public SendSoap, public ::testing::WithParamInterface<const char*> {};

TEST_P(NotHttpsUrl, IsRefusedBeforeAnythingLeaves)
{
    const std::string kind = GetParam();
    const std::string target =
        kind == "plain_http" ? insurer().pkiUrl("valid", marker_) + "/lps" // records what it gets
        : kind == "file"     ? std::string("file:///etc/hostname")
                             : url().substr(std::string("https://").size()); // libcurl would guess http://
    EXPECT_EQ(last(send(target)), errorText("L'adresse du web service doit commencer par https:// : " + target +
                                            " est refusée."));
    EXPECT_TRUE(received().empty());
    const auto lines = log();
    // Exactly one refusal line is logged, and no "Connexion à" line, so the check comes before any
    // connection attempt.
    EXPECT_EQ(count(lines, "ERROR: URL refusée, https seulement : " + target), 1u);
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.starts_with("INFO : Connexion à"); }),
              0);
}

INSTANTIATE_TEST_SUITE_P(Urls, NotHttpsUrl, ::testing::Values("plain_http", "file", "no_scheme"),
                         caseName);

TEST_F(SendSoap, SchemeInCapitalsIsStillHttps)
{
    const std::string target = url();
    const HostResult result = send("HTTPS" + target.substr(5));
    EXPECT_EQ(result.json(1)["status"], "ok") << last(result);
}

// A named pipe where the host names a client file. A thread lets go at once any reader the plug-in would
// block in open() (it gets an end of file), so that such a plug-in fails the test instead of hanging it.
class NamedPipe {
public:
    // mkfifo fails if the path already exists, and the constructor then throws before any thread
    // is started.
    explicit NamedPipe(std::filesystem::path path) : path_(std::move(path))
    {
        if (::mkfifo(path_.c_str(), 0600) != 0)
            throw std::runtime_error("mkfifo " + path_.string());
        // The thread captures this, so copying is deleted below, and the destructor must join the
        // thread before the members go away.
        watcher_ = std::thread([this] {
            while (!stop_) {
                // With O_NONBLOCK, opening the write end fails while no reader has the pipe open,
                // so success proves that something opened it for reading. Closing at once gives
                // that reader an end of file.
                const int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) {
                    opened_ = true;
                    ::close(fd);
                }
                // The thread polls every 20 ms, so a reader is released within about that time,
                // and the destructor waits at most that long.
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
    }
    ~NamedPipe()
    {
        // Setting stop_ ends the loop at its next check; join then waits for the current sleep to
        // finish.
        stop_ = true;
        watcher_.join();
    }
    NamedPipe(const NamedPipe&) = delete;
    NamedPipe& operator=(const NamedPipe&) = delete;

    const std::filesystem::path& path() const { return path_; }
    bool opened() const { return opened_; }

private:
    std::filesystem::path path_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> opened_{false};
    std::thread watcher_;
};

TEST_F(SendSoap, ClientFilesMustBeRegularFiles)
{
    // The folder is declared before the two pipes, so it is destroyed after them and both watcher
    // threads are joined while their files still exist.
    const TempDir folder("kavo-fifo");
    const NamedPipe certificate(folder / "client.p12");
    const NamedPipe key(folder / "client.key");
    // A directory with a ".p12" name covers the other kind of non-regular file.
    std::filesystem::create_directory(folder / "dossier.p12");
    struct Case {
        std::string options;
        std::string message;
        std::string logLine;
    };
    const std::vector<Case> cases = {
        {mutual(member("cert", certificate.path()) + ", " + member("password", kClientP12Password)),
         "Le certificat client n'est pas un fichier ordinaire",
         "ERROR: Certificate " + certificate.path().string() + " is not a regular file"},
        {mutual(member("cert", insurerPki() / "client.pem") + ", " + member("key", key.path())),
         "PEM: La clé n'est pas un fichier ordinaire", "ERROR: Key " + key.path().string() + " is not a regular file"},
        {mutual(member("cert", folder / "dossier.p12") + ", " + member("password", kClientP12Password)),
         "Le certificat client n'est pas un fichier ordinaire",
         "ERROR: Certificate " + (folder / "dossier.p12").string() + " is not a regular file"},
    };
    // Each case must be refused with its own text and exactly one log line, and the plug-in keeps
    // working from one case to the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        EXPECT_EQ(last(send(url({}, "mutual"), c.options)), errorText(c.message));
        EXPECT_EQ(count(log(), c.logLine), 1u);
    }
    // Neither pipe was ever opened for reading, so the file type was checked without opening the
    // file.
    EXPECT_FALSE(certificate.opened());
    EXPECT_FALSE(key.opened());
    EXPECT_TRUE(received().empty());
}

} // namespace
