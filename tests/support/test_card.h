#pragma once
// The test CPS card on SoftHSM2 (tests/card/make-test-card) and the PKCS#11 libraries of the tests.

#include "tests/support/temp_dir.h"

#include <json/value.h>

#include <filesystem>
#include <string>

namespace testing_support {

struct TestCard {
    std::filesystem::path folder;
    Json::Value description; // card.json: token label, PIN, certificates, data objects...

    std::filesystem::path config() const { return folder / "softhsm2.conf"; }
    std::string pin() const { return description["pin"].asString(); }
};

// The card built by the test run (CTest fixture test_card_build); when the run made none, one is built
// for this process in a temporary folder.
const TestCard& testCard();

// A copy of the test card's token in a folder of its own, so that what a test does to the token (failed
// logins set its retry flags) cannot disturb another test running at the same time.
class CardCopy {
public:
    CardCopy();
    const TestCard& card() const { return testCard(); }
    const std::filesystem::path& config() const { return config_; }

private:
    TempDir dir_;
    std::filesystem::path config_;
};

// The card copy of a test program that loads the card library itself, made on first use and named by
// SOFTHSM2_CONF: the library reads its configuration once per process, so all such tests share it.
const CardCopy& processCardCopy();

// A SoftHSM2 configuration with an empty token folder, made once per process: what a run of the plug-in
// gets by default, so that its card library always initialises.
const std::filesystem::path& emptyTokenConfig();

std::filesystem::path softHsmModulePath();
std::filesystem::path faultModulePath();

} // namespace testing_support
