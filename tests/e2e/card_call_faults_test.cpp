// Commands 10 and 11 while the card library fails each of its calls in turn, once (CKR_GENERAL_ERROR):
// every failure is answered with the token's own error and without a crash, and the same command run right
// after it (the code entered again; the library started again when the token had worked) signs again. The
// answers are kept in tests/data/card_call_faults_COMMAND.txt.

#include "tests/support/expected_file.h"
#include "tests/support/host_session.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_card.h"
#include "tests/support/test_certificates.h"
#include "tests/support/texts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

namespace {

using namespace testing_support;

constexpr const char* kReferenceRequest =
    R"({"Extras": {"Kavo": "AAT1", "Emetteur": "E"}, "LPS": {"IDAM": "1", "Version": "1", "Instance": "1", "Nom": "K"}})";

struct Traced {
    HostResult result;
    std::vector<std::string> calls; // the card library's functions, in call order
};

class CardCallFaults : public ::testing::TestWithParam<const char*> {
protected:
    CardCallFaults()
    {
        bundle_.addLibrary(faultModulePath(), "libcps3_pkcs11.so");
        session_.usePlugin(bundle_.pluginPath());
    }

    // One reader holding a card that signs for real with its certificate's key, `rv` injected.
    static std::string scenario(const std::string& rv)
    {
        return R"({"rv": )" + rv +
               R"(, "slots": [{"description": "Lecteur PSS 1", "token": {"label": "CPS3 CARTE", "pin": "7391", )"
               R"("objects": [{"class": "certificate", "label": "Certificat de Signature CPS", "value_file": ")" +
               testCertificates().holderDer.string() +
               R"("}, {"class": "private_key", "label": "CPS_PRIV_SIG", "signature_key_file": ")" +
               testCertificates().holderKey.string() + R"("}]}}]})";
    }

    Traced run(const std::string& rv, const std::vector<std::string>& lines)
    {
        const std::string run = std::to_string(++runs_);
        const auto scenarioFile = dir_ / ("scenario-" + run + ".json");
        const auto traceFile = dir_ / ("trace-" + run + ".txt");
        writeFile(scenarioFile, scenario(rv));
        HostOptions options;
        options.env["PKCS11_FAULT_SCENARIO"] = scenarioFile.string();
        options.env["PKCS11_FAULT_TRACE"] = traceFile.string();
        Traced traced{session_.run(lines, options), {}};
        std::ifstream in(traceFile);
        for (std::string line; std::getline(in, line);)
            traced.calls.push_back(line.substr(0, line.find(' ')));
        return traced;
    }

    TempDir dir_;
    PluginBundle bundle_;
    HostSession session_;
    int runs_ = 0;
};

// The scenario's "rv" failing the given occurrence (from 1) of the function only.
std::string failing(const std::string& function, int occurrence)
{
    std::string values;
    for (int i = 1; i < occurrence; ++i)
        values += "null, ";
    return R"({")" + function + R"(": [)" + values + R"("0x5"]})";
}

TEST_P(CardCallFaults, EachFailureIsAnsweredAndTheNextCommandSigns)
{
    const std::string selector = GetParam();
    const std::string command = selector == "10" ? call(10, "") : call(11, kReferenceRequest);
    const std::string storeCode = call(1, "", "7391");

    // Start-up's calls come first; shutdown's C_Finalize is no call of the command.
    const auto startUp = run("{}", {storeCode}).calls;
    const std::size_t beforeCommand =
        static_cast<std::size_t>(std::count_if(startUp.begin(), startUp.end(), [](const std::string& function) {
            return function != "C_Finalize";
        }));
    const Traced good = run("{}", {storeCode, command});
    ASSERT_EQ(assertionOutcome(good.result.answer(1)), "signed");
    ASSERT_GT(good.calls.size(), beforeCommand);

    std::ostringstream report;
    std::map<std::string, int> seen;
    for (std::size_t i = 0; i < good.calls.size(); ++i) {
        const std::string& function = good.calls[i];
        const int occurrence = ++seen[function];
        if (i < beforeCommand || function == "C_Finalize")
            continue;
        // A card error forgets the code: the practice enters it again before the next command.
        const Traced faulty = run(failing(function, occurrence), {storeCode, command, storeCode, command});
        const std::string name = function + "#" + std::to_string(occurrence);
        report << selector << " " << name << ": " << assertionOutcome(faulty.result.answer(1)) << "\n";
        EXPECT_EQ(assertionOutcome(faulty.result.answer(3)), "signed") << name;
    }
    EXPECT_TRUE(matchesExpectedFile(report.str(), "card_call_faults_" + selector + ".txt"));
}

INSTANTIATE_TEST_SUITE_P(Commands, CardCallFaults, ::testing::Values("10", "11"),
                         [](const auto& info) { return std::string("command_") + info.param; });

} // namespace
