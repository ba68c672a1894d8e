#pragma once
// The test CPS card on SoftHSM2 (tests/card/make-test-card), the same card on opencryptoki's software
// token (tests/card/make-opencryptoki-card) and on tpm2-pkcs11 over a software TPM
// (tests/card/make-tpm2-card), and the PKCS#11 libraries of the tests.

#include "tests/support/host_runner.h"
#include "tests/support/temp_dir.h"

#include <json/value.h>

#include <filesystem>
#include <memory>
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

// The PKCS#11 implementations the card tests run on; KAVO_TEST_TOKEN names one ("softhsm2" by default,
// "opencryptoki", "tpm2"), so that CTest runs the card's end-to-end tests once per token.
enum class Token { softhsm2, opencryptoki, tpm2 };
Token testToken();

class BackgroundProcess;

// A copy of the test card's token in a folder of its own, so that what a test does to the token (failed
// logins set its retry flags) cannot disturb another test running at the same time. On opencryptoki the
// copy is served by a slot daemon of its own in a private namespace (tests/card/opencryptoki-namespace),
// stopped with the copy; on tpm2-pkcs11 its TPM state by a software TPM of its own
// (tests/card/swtpm-serve), and the plug-in runs in a mount namespace of its own where tpm2-pkcs11 is
// /usr/local/lib/libcps3_pkcs11.so, the first place it looks.
class CardCopy {
public:
    explicit CardCopy(Token token = testToken());
    ~CardCopy();
    CardCopy(const CardCopy&) = delete;
    CardCopy& operator=(const CardCopy&) = delete;

    Token token() const { return token_; }
    const TestCard& card() const { return testCard(); }
    // SoftHSM2's configuration naming the copy (SoftHSM2 only).
    const std::filesystem::path& config() const { return config_; }
    // The folder of the copy: SoftHSM2's tokens/, opencryptoki's lib/, the TPM's state/ and store/.
    const std::filesystem::path& folder() const { return dir_.path(); }
    // The software TPM's port, its control channel on the next one (tpm2-pkcs11 only).
    int tpmPort() const { return tpmPort_; }
    // What a harness run needs to reach the copy.
    HostOptions hostOptions() const;
    // The description of the token's slot, as the plug-in logs it.
    std::string slotDescription() const;
    // The plug-in's answer to the n-th wrong code in a row (from 1), from the token's PIN flags: SoftHSM2
    // sets COUNT_LOW every time, opencryptoki COUNT_LOW then FINAL_TRY then locks.
    std::string wrongCodeMessage(int nth) const;

private:
    Token token_;
    TempDir dir_;
    std::filesystem::path config_;
    std::unique_ptr<BackgroundProcess> daemon_;
    int tpmPort_ = 0;
};

// The card copy of a test program that loads the card library itself, made on first use and named by
// SOFTHSM2_CONF: the library reads its configuration once per process, so all such tests share it.
const CardCopy& processCardCopy();

// A SoftHSM2 configuration with an empty token folder, made once per process: what a run of the plug-in
// gets by default, so that its card library always initialises.
const std::filesystem::path& emptyTokenConfig();

std::filesystem::path softHsmModulePath();
std::filesystem::path faultModulePath();
std::filesystem::path tpm2ModulePath();

} // namespace testing_support
