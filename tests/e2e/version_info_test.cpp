// Command 25 through the host harness: the versions of the plug-in and of every component, with the
// simulated reader library and MICA, the test card's library (SoftHSM2) or the fault module.

#include "tests/support/card_sims.h"
#include "tests/support/host_runner.h"
#include "tests/support/host_session.h"
#include "tests/support/test_card.h"
#include "tests/support/texts.h"

#include <curl/curlver.h>
#include <json/version.h>
#include <openssl/opensslv.h>
#include <pugixml.hpp>
#include <zlib.h>

#include <gtest/gtest.h>
#include <json/writer.h>

#include <algorithm>
#include <regex>

namespace {

using namespace testing_support;

// Runs command 25 through a host session and checks the JSON of versions it answers. The fixture's
// constructor puts a simulated MICA library beside the plug-in. Each test sets its simulator
// scenarios and then calls versions(), which runs the command and checks that the answer is a
// success. withFaultModule puts the fault module in as the card library and points it at a
// scenario file, so that the cryptolib version can be set or made to fail. Some tests also count
// lines in the session log, such as which XML root was found or how often the card library was
// initialised and finalised.
constexpr int kClose = 3;
constexpr int kVersionInfo = 25;

class VersionInfo : public ::testing::Test {
protected:
    VersionInfo()
    {
        // Every test starts with MICA present under this name; WithoutMicaThereIsNoMicaVersion
        // removes it again.
        bundle.addLibrary(micaSimulator(), "libmica.so");
        session.usePlugin(bundle.pluginPath());
    }

    HostResult run(const std::vector<std::string>& lines, const HostOptions& options)
    {
        return session.run(lines, options);
    }

    // The "result" of command 25 once the answer was checked to be a success.
    Json::Value versions(HostOptions options = {})
    {
        // An empty environment means the caller gave no options, so the simulators' options are
        // used and any reader or MICA scenario set before the call takes effect.
        if (options.env.empty())
            options = sims.options();
        const Json::Value answer = run({call(kVersionInfo)}, options).json(0);
        EXPECT_EQ(answer.getMemberNames(), (std::vector<std::string>{"result", "status"}));
        EXPECT_EQ(answer["status"], "ok");
        return answer["result"];
    }

    // The card library beside the plug-in is the fault module, with this scenario.
    HostOptions withFaultModule(const std::string& scenario)
    {
        bundle.addLibrary(faultModulePath(), "libcps3_pkcs11.so");
        writeFile(dir / "card.json", scenario);
        HostOptions options = sims.options();
        options.env["PKCS11_FAULT_SCENARIO"] = (dir / "card.json").string();
        return options;
    }

    HostSession session;
    PluginBundle bundle;
    CardSimulators sims;
    TempDir dir{"kavo-versions"};
};

TEST_F(VersionInfo, DescribesEveryComponent)
{
    sims.micaScenario(R"({"version": "02.10.05"})");
    const Json::Value result = versions();

    EXPECT_EQ(result.getMemberNames(), (std::vector<std::string>{"apilec", "cryptolib", "curl", "jsoncpp", "mica",
                                                                 "openssl", "plugin", "pugixml", "zlib"}));
    // What the plug-in was built against.
    EXPECT_EQ(result["plugin"], "v1.2.1");
    EXPECT_EQ(result["zlib"], ZLIB_VERSION);
    EXPECT_EQ(result["openssl"], OPENSSL_VERSION_TEXT);
    EXPECT_EQ(result["jsoncpp"], JSONCPP_VERSION_STRING);
    EXPECT_EQ(result["curl"], LIBCURL_VERSION);
    // pugixml's version is compared as the integer macro PUGIXML_VERSION, unlike the other
    // libraries, whose versions are texts.
    ASSERT_TRUE(result["pugixml"].isInt()) << "a number, not a text";
    EXPECT_EQ(result["pugixml"].asInt(), PUGIXML_VERSION);

    EXPECT_EQ(compact(result["apilec"]),
              R"({"tableHab":"01.00","tableLibOrgDest":"01.00","tableLibVitale":"01.00","version":"05.00.00"})");
    EXPECT_EQ(result["mica"], "02.10.05");
    ASSERT_TRUE(result["cryptolib"].isString());
    // With the default test card library, the test only requires digits, a dot and at least two
    // more digits.
    EXPECT_TRUE(std::regex_match(result["cryptolib"].asString(), std::regex(R"(\d+\.\d\d+)"))) << result["cryptolib"];

    const auto log = session.log();
    // Each of the two XML roots is tried and logged exactly once. Here the newer root,
    // InformationsAPI, is the one found.
    EXPECT_EQ(count(log, "INFO : Apilec info XML Header 'InformationsAPI' true"), 1u);
    EXPECT_EQ(count(log, "INFO : Apilec info XML Header 'T_AsnInformationsAPI' false"), 1u);
}

TEST_F(VersionInfo, ReadsTheOlderRootOfTheReaderLibrarysBlock)
{
    sims.readerScenario(R"({"information": "<T_AsnInformationsAPI><apiLecVitale><version>04.10</version>)"
                        R"(<tableHab>02</tableHab></apiLecVitale></T_AsnInformationsAPI>"})");
    const Json::Value result = versions();
    // Elements left out read as empty texts.
    EXPECT_EQ(compact(result["apilec"]),
              R"({"tableHab":"02","tableLibOrgDest":"","tableLibVitale":"","version":"04.10"})");
    const auto log = session.log();
    EXPECT_EQ(count(log, "INFO : Apilec info XML Header 'InformationsAPI' false"), 1u);
    EXPECT_EQ(count(log, "INFO : Apilec info XML Header 'T_AsnInformationsAPI' true"), 1u);
}

TEST_F(VersionInfo, LeavesOutWhatTheCardLibrariesDoNotTell)
{
    // A failing Lec_InformationsAPI and a nonzero MICA return code only drop their own keys; all
    // other members still appear.
    sims.readerScenario(R"({"failures": {"Lec_InformationsAPI": {"return_code": 3, "error_code": 42}}})");
    sims.micaScenario(R"({"return_codes": {"MICA_LireVersion": 41251}})");
    const Json::Value result = versions();
    EXPECT_FALSE(result.isMember("apilec"));
    EXPECT_FALSE(result.isMember("mica"));
    EXPECT_EQ(result.getMemberNames(),
              (std::vector<std::string>{"cryptolib", "curl", "jsoncpp", "openssl", "plugin", "pugixml", "zlib"}));
}

TEST_F(VersionInfo, WithoutMicaThereIsNoMicaVersion)
{
    bundle.removeLibrary("libmica.so");
    EXPECT_FALSE(versions().isMember("mica"));
}

TEST_F(VersionInfo, ReadsTheCardLibrarysVersionOnASessionOfItsOwn)
{
    // A library version of "5.4" is answered as "5.04", so the minor number has two digits. When
    // C_GetInfo fails with 0x6, the key is still present but holds an empty text.
    EXPECT_EQ(versions(withFaultModule(R"({"library_version": "5.4"})"))["cryptolib"], "5.04");
    EXPECT_EQ(versions(withFaultModule(R"({"rv": {"C_GetInfo": "0x6"}})"))["cryptolib"], "");
}

// Command 3 finished the library: the version comes from the library loaded and initialised again.
TEST_F(VersionInfo, AsksTheCardLibraryLoadedAgainAfterCommand3)
{
    const auto options = withFaultModule(R"({"library_version": "5.4"})");
    // Answers 0 and 2 are the two runs of command 25, and answer 1 is command 3.
    const HostResult result = run({call(kVersionInfo), call(kClose), call(kVersionInfo)}, options);
    EXPECT_EQ(result.json(0)["result"]["cryptolib"], "5.04");
    EXPECT_EQ(result.json(2)["result"]["cryptolib"], "5.04");
    const auto log = session.log();
    // The first run of command 25 initialises the library, and the run after command 3 initialises
    // it again, so the count is two.
    EXPECT_EQ(std::count(log.begin(), log.end(), "DEBUG: C_Initialize begin."), 2);
    EXPECT_EQ(std::count(log.begin(), log.end(), "DEBUG: C_Finalize begin."), 2) << "command 3, shutdown";
    EXPECT_EQ(std::count(log.begin(), log.end(), "ERROR: Cryptolib Exception."), 0);
}

TEST_F(VersionInfo, WorksWhileThePluginHoldsNoCardSession)
{
    // Command 3 comes first, so command 25 runs with no card session. Both runs must report the
    // same cryptolib version.
    const HostResult result = run({call(kClose), call(kVersionInfo), call(kVersionInfo)}, sims.options());
    EXPECT_EQ(result.json(1)["status"], "ok");
    EXPECT_EQ(result.json(2)["result"]["cryptolib"], result.json(1)["result"]["cryptolib"]);
}

} // namespace
