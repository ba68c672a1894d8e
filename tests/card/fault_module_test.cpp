// The fault-injecting PKCS#11 module, loaded the way the plug-in loads a card library: injected return
// values, slots and tokens from the scenario, objects and their visibility, and the call trace.

#include <array>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/dynamic_library.h"
#include "tests/card/pkcs11_client.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace crypto::pkcs11;
using cardtest::Bytes;
namespace fs = std::filesystem;

// Each test gets its own temporary folder and trace file. The module is reloaded for each
// scenario, so injected answers never carry over between loads.
class FaultModule : public ::testing::Test {
protected:
    // Loads the module with a scenario of its own: a new scenario file starts the module afresh.
    const CK_FUNCTION_LIST& load(const std::string& scenario)
    {
        // Unloads first, so the next load starts the module afresh with the new environment.
        library_.reset();
        // A numbered name gives each load a new path: the second load in a test writes
        // scenario-2.json.
        const fs::path file = folder_.path() / ("scenario-" + std::to_string(++loads_) + ".json");
        testing_support::writeFile(file, scenario);
        ::setenv("PKCS11_FAULT_SCENARIO", file.c_str(), 1);
        ::setenv("PKCS11_FAULT_TRACE", trace_.c_str(), 1);
        // Both variables are set before this call, and this is where a bad scenario shows:
        // construction throws, as the last test expects.
        library_.emplace(PKCS11_FAULT_MODULE);
        // The reference points into library_ and is invalidated by the next load or by TearDown.
        return library_->api();
    }

    // Trace lines of one function.
    std::vector<std::string> traced(const std::string& function) const
    {
        std::ifstream in(trace_);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            if (line.rfind(function + " ", 0) == 0)
                lines.push_back(line);
        return lines;
    }

    static CK_SESSION_HANDLE openSession(const CK_FUNCTION_LIST& api, CK_SLOT_ID slot)
    {
        CK_SESSION_HANDLE session = 0;
        cardtest::check(api.C_OpenSession(slot, CKF_SERIAL_SESSION, nullptr, nullptr, &session), "C_OpenSession");
        return session;
    }

    // The PIN is taken by value so that data() gives the mutable buffer CK_UTF8CHAR_PTR requires;
    // the result is returned unchecked so tests can compare failures.
    static CK_RV login(const CK_FUNCTION_LIST& api, CK_SESSION_HANDLE session, std::string pin)
    {
        return api.C_Login(session, CKU_USER, reinterpret_cast<CK_UTF8CHAR_PTR>(pin.data()), pin.size());
    }

    // Handles found by a label search, one C_FindObjects call per handle as the plug-in reads data.
    static std::vector<CK_OBJECT_HANDLE> findByLabel(
        const CK_FUNCTION_LIST& api, CK_SESSION_HANDLE session, std::string label)
    {
        // The label is also taken by value because pValue is a non-const pointer.
        CK_ATTRIBUTE search {CKA_LABEL, label.data(), label.size()};
        cardtest::check(api.C_FindObjectsInit(session, &search, 1), "C_FindObjectsInit");
        std::vector<CK_OBJECT_HANDLE> found;
        CK_OBJECT_HANDLE handle = 0;
        CK_ULONG count = 0;
        // Stops at the first answer other than CKR_OK or at a call that finds nothing.
        while (api.C_FindObjects(session, &handle, 1, &count) == CKR_OK && count == 1)
            found.push_back(handle);
        api.C_FindObjectsFinal(session);
        return found;
    }

    void TearDown() override
    {
        // The module is unloaded before its environment is cleared. folder_ is destroyed after
        // this, which removes the trace and scenario files.
        library_.reset();
        ::unsetenv("PKCS11_FAULT_SCENARIO");
        ::unsetenv("PKCS11_FAULT_TRACE");
    }

    testing_support::TempDir folder_ {"kavo-fault"};
    // Declared after folder_ because it is initialised from folder_'s path.
    fs::path trace_ = folder_.path() / "trace.txt";
    int loads_ = 0;
    std::optional<cardtest::Pkcs11Library> library_;
};

TEST_F(FaultModule, InitializeAnswersTheInjectedValueAndStaysUsable)
{
    // The injected 0x191 replaces the normal answer, yet the slot list still works, so the module
    // stays usable.
    const auto& api = load(R"({"rv": {"C_Initialize": "0x191"}, "slots": [{"token": {"label": "CPS3"}}]})");
    EXPECT_EQ(api.C_Initialize(nullptr), CKR_CRYPTOKI_ALREADY_INITIALIZED);
    CK_ULONG count = 0;
    EXPECT_EQ(api.C_GetSlotList(CK_FALSE, nullptr, &count), CKR_OK);
    EXPECT_EQ(count, 1u);
    // The trace writes return values in decimal: 0x191 is 401.
    EXPECT_EQ(traced("C_Initialize"), std::vector<std::string> {"C_Initialize args=null rv=401"});
    api.C_Finalize(nullptr);
}

TEST_F(FaultModule, ExportsOnlyTheFunctionListAndFillsEverySlot)
{
    const auto& api = load("{}");
    // Treats the function pointers after the version field as an array of functionListSlotCount
    // entries; every one of them must be set.
    std::array<void*, functionListSlotCount> slots {};
    std::memcpy(slots.data(), &api.C_Initialize, sizeof slots);
    for (std::size_t i = 0; i < slots.size(); ++i)
        EXPECT_NE(slots[i], nullptr) << "slot " << i;

    const auto loaded = platform::DynamicLibrary::findLoaded(PKCS11_FAULT_MODULE);
    ASSERT_TRUE(loaded);
    EXPECT_NE(loaded.symbol("C_GetFunctionList"), nullptr);
    // Only C_GetFunctionList is exported; the other functions are reachable only through the list.
    EXPECT_EQ(loaded.symbol("C_Initialize"), nullptr);

    ASSERT_EQ(api.C_Initialize(nullptr), CKR_OK);
    // An unimplemented function still answers and still leaves one trace line.
    EXPECT_EQ(api.C_Encrypt(1, nullptr, 0, nullptr, nullptr), CKR_FUNCTION_NOT_SUPPORTED);
    EXPECT_EQ(traced("C_Encrypt").size(), 1u);
    api.C_Finalize(nullptr);
}

TEST_F(FaultModule, OpenSessionAnswersTheInjectedSequence)
{
    struct Case {
        const char* sequence;
        std::vector<CK_RV> answers;
    };
    // An array is consumed one entry per call, after which the module answers CKR_OK; a plain
    // string applies to every call. ["0xE0"] gives one failure then success, while "0xE0" fails
    // all three times.
    for (const Case& c : {Case {R"(["0xE0"])", {CKR_TOKEN_NOT_PRESENT, CKR_OK}},
             Case {R"(["0xE0", "0xE0"])", {CKR_TOKEN_NOT_PRESENT, CKR_TOKEN_NOT_PRESENT, CKR_OK}},
             Case {R"("0xE0")", {CKR_TOKEN_NOT_PRESENT, CKR_TOKEN_NOT_PRESENT, CKR_TOKEN_NOT_PRESENT}}}) {
        const auto& api
            = load(std::string(R"({"slots": [{"token": {}}], "rv": {"C_OpenSession": )") + c.sequence + "}}");
        ASSERT_EQ(api.C_Initialize(nullptr), CKR_OK);
        std::vector<CK_RV> answers;
        for (std::size_t i = 0; i < c.answers.size(); ++i) {
            CK_SESSION_HANDLE session = 0;
            answers.push_back(api.C_OpenSession(1, CKF_SERIAL_SESSION, nullptr, nullptr, &session));
        }
        EXPECT_EQ(answers, c.answers) << c.sequence;
        api.C_Finalize(nullptr);
    }
}

TEST_F(FaultModule, FailedLoginShowsTheChosenTokenFlags)
{
    for (const char* flag : {"CKF_USER_PIN_COUNT_LOW", "CKF_USER_PIN_FINAL_TRY", "CKF_USER_PIN_LOCKED", ""}) {
        // A flag name becomes a one-element JSON array, and the empty entry becomes an empty
        // array.
        const std::string flags = *flag == '\0' ? "[]" : std::string("[\"") + flag + "\"]";
        const auto& api = load(R"({"rv": {"C_Login": "0xA0"}, "slots": [{"token": {"flags": )" + flags + "}}]}");
        ASSERT_EQ(api.C_Initialize(nullptr), CKR_OK);
        EXPECT_EQ(login(api, openSession(api, 1), "1234"), CKR_PIN_INCORRECT);
        CK_TOKEN_INFO info {};
        ASSERT_EQ(api.C_GetTokenInfo(1, &info), CKR_OK);
        // Only the three PIN flags are kept, so other token flags do not affect the comparison.
        const CK_FLAGS pinFlags = info.flags & (CKF_USER_PIN_COUNT_LOW | CKF_USER_PIN_FINAL_TRY | CKF_USER_PIN_LOCKED);
        const CK_FLAGS expected = *flag == '\0'             ? 0
            : std::string(flag) == "CKF_USER_PIN_COUNT_LOW" ? CKF_USER_PIN_COUNT_LOW
            : std::string(flag) == "CKF_USER_PIN_FINAL_TRY" ? CKF_USER_PIN_FINAL_TRY
                                                            : CKF_USER_PIN_LOCKED;
        EXPECT_EQ(pinFlags, expected) << flag;
        api.C_Finalize(nullptr);
    }
}

// 0x100 and values whose low 16 bits are zero read as success, so the module does the work behind them.
TEST_F(FaultModule, SuccessLikeAnswersLeaveTheStateTheCallerExpects)
{
    // 0x10000 has its low 16 bits zero.
    const auto& api = load(R"({
        "rv": {"C_OpenSession": "0x10000", "C_Login": "0x100"},
        "slots": [{"token": {"pin": "7391", "objects": [{"class": "private_key", "label": "CPS_PRIV_SIG"}]}}]})");
    ASSERT_EQ(api.C_Initialize(nullptr), CKR_OK);
    CK_SESSION_HANDLE session = 0;
    EXPECT_EQ(api.C_OpenSession(1, CKF_SERIAL_SESSION, nullptr, nullptr, &session), 0x10000u);
    // After the success-like answer, the session counts as logged in, so a second login is refused
    // and the private key becomes visible.
    EXPECT_EQ(login(api, session, "7391"), CKR_USER_ALREADY_LOGGED_IN);
    EXPECT_EQ(findByLabel(api, session, "CPS_PRIV_SIG").size(), 1u);
    // 256 is 0x100 in decimal; the trace records the PIN and its length.
    EXPECT_EQ(traced("C_Login"), std::vector<std::string> {"C_Login session=1 user=1 pin=\"7391\" len=4 rv=256"});
    api.C_Finalize(nullptr);
}

TEST_F(FaultModule, PrivateKeyAppearsAfterLoginAndSignsWithTheChosenAnswers)
{
    const auto& api = load(R"({
        "rv": {"C_Sign": ["0x30"]},
        "slots": [{"token": {"pin": "7391", "objects": [
            {"class": "private_key", "label": "CPS_PRIV_SIG", "signature_hex": "0102 0304"}]}}]})");
    ASSERT_EQ(api.C_Initialize(nullptr), CKR_OK);
    const CK_SESSION_HANDLE session = openSession(api, 1);
    // Before login, the private key is hidden, and a wrong PIN leaves it hidden.
    EXPECT_TRUE(findByLabel(api, session, "CPS_PRIV_SIG").empty());
    EXPECT_EQ(login(api, session, "0000"), CKR_PIN_INCORRECT);
    ASSERT_EQ(login(api, session, "7391"), CKR_OK);
    const auto keys = findByLabel(api, session, "CPS_PRIV_SIG");
    ASSERT_EQ(keys.size(), 1u);

    CK_MECHANISM mechanism {CKM_SHA256_RSA_PKCS, nullptr, 0};
    Bytes data {'x'};
    Bytes signature(512);
    CK_ULONG length = signature.size();
    ASSERT_EQ(api.C_SignInit(session, &mechanism, keys[0]), CKR_OK);
    // The single queued 0x30 is used up by this call; after a fresh C_SignInit, the next call
    // returns the scenario's signature.
    EXPECT_EQ(api.C_Sign(session, data.data(), data.size(), signature.data(), &length), CKR_DEVICE_ERROR);
    ASSERT_EQ(api.C_SignInit(session, &mechanism, keys[0]), CKR_OK);
    EXPECT_EQ(api.C_Sign(session, data.data(), data.size(), signature.data(), &length), CKR_OK);
    // C_Sign set length to the signature's real size.
    signature.resize(length);
    EXPECT_EQ(signature, (Bytes {1, 2, 3, 4}));
    api.C_Finalize(nullptr);
}

TEST_F(FaultModule, ValueLongerThanTheReadBufferIsTooSmall)
{
    // size 1500 makes the second value longer than the 1024-byte buffer used below, while the
    // first value fits.
    const auto& api = load(R"({"slots": [{"token": {"objects": [
        {"label": "DATA", "value_text": "short"},
        {"label": "DATA", "value_hex": "ab", "size": 1500}]}}]})");
    ASSERT_EQ(api.C_Initialize(nullptr), CKR_OK);
    const CK_SESSION_HANDLE session = openSession(api, 1);
    const auto objects = findByLabel(api, session, "DATA");
    ASSERT_EQ(objects.size(), 2u);
    std::vector<CK_RV> answers;
    for (const CK_OBJECT_HANDLE object : objects) {
        Bytes buffer(1024);
        CK_ATTRIBUTE value {CKA_VALUE, buffer.data(), buffer.size()};
        answers.push_back(api.C_GetAttributeValue(session, object, &value, 1));
    }
    EXPECT_EQ(answers, (std::vector<CK_RV> {CKR_OK, CKR_BUFFER_TOO_SMALL}));
    api.C_Finalize(nullptr);
}

TEST_F(FaultModule, SlotsDescribeTheirReadersAndTokens)
{
    const auto& api = load(R"({"slots": [
        {"description": "Lecteur PSS 1", "token": {"label": "CARTE CPS3"}},
        {"description": "Lecteur PSS 2", "token": {"label": "cps3 carte"}},
        {"id": 7, "description": "Lecteur muet", "token": {"label": "CPS4"}, "rv": {"C_GetTokenInfo": "0x30"}},
        {"description": "Lecteur vide"}]})");
    ASSERT_EQ(api.C_Initialize(nullptr), CKR_OK);
    // There is room for eight slots, and count is set to the number actually returned.
    CK_ULONG count = 8;
    std::vector<CK_SLOT_ID> slots(count);
    ASSERT_EQ(api.C_GetSlotList(CK_FALSE, slots.data(), &count), CKR_OK);
    slots.resize(count);
    // Slots are numbered by position from 1 unless "id" is given: the third slot is 7 and the
    // fourth keeps 4.
    EXPECT_EQ(slots, (std::vector<CK_SLOT_ID> {1, 2, 7, 4}));

    std::vector<std::string> descriptions, labels;
    std::vector<CK_RV> tokenAnswers;
    for (const CK_SLOT_ID slot : slots) {
        CK_SLOT_INFO slotInfo {};
        ASSERT_EQ(api.C_GetSlotInfo(slot, &slotInfo), CKR_OK);
        descriptions.push_back(cardtest::trimmed(slotInfo.slotDescription, sizeof slotInfo.slotDescription));
        CK_TOKEN_INFO tokenInfo {};
        tokenAnswers.push_back(api.C_GetTokenInfo(slot, &tokenInfo));
        labels.push_back(cardtest::trimmed(tokenInfo.label, sizeof tokenInfo.label));
    }
    EXPECT_EQ(
        descriptions, (std::vector<std::string> {"Lecteur PSS 1", "Lecteur PSS 2", "Lecteur muet", "Lecteur vide"}));
    // A slot's own rv overrides its token's answer, and the slot with no token reports
    // CKR_TOKEN_NOT_PRESENT.
    EXPECT_EQ(tokenAnswers, (std::vector<CK_RV> {CKR_OK, CKR_OK, CKR_DEVICE_ERROR, CKR_TOKEN_NOT_PRESENT}));
    // Label case is kept as written in the scenario.
    EXPECT_EQ(labels[0], "CARTE CPS3");
    EXPECT_EQ(labels[1], "cps3 carte");
    api.C_Finalize(nullptr);
}

TEST_F(FaultModule, InfoGivesTheChosenVersionOrTheChosenFailure)
{
    const auto& versioned = load(R"({"library_version": "5.4"})");
    ASSERT_EQ(versioned.C_Initialize(nullptr), CKR_OK);
    CK_INFO info {};
    ASSERT_EQ(versioned.C_GetInfo(&info), CKR_OK);
    // "5.4" gives major 5 and minor 4.
    EXPECT_EQ(info.libraryVersion.major, 5);
    EXPECT_EQ(info.libraryVersion.minor, 4);
    versioned.C_Finalize(nullptr);

    // An answer may be a hex string or a plain number: 48 gives the same CKR_DEVICE_ERROR as
    // "0x30".
    const auto& failing = load(R"({"rv": {"C_GetInfo": "0x6", "C_FindObjectsInit": 48}, "slots": [{"token": {}}]})");
    ASSERT_EQ(failing.C_Initialize(nullptr), CKR_OK);
    EXPECT_EQ(failing.C_GetInfo(&info), CKR_FUNCTION_FAILED);
    EXPECT_EQ(failing.C_FindObjectsInit(openSession(failing, 1), nullptr, 0), CKR_DEVICE_ERROR);
    failing.C_Finalize(nullptr);
}

TEST_F(FaultModule, MisspeltScenarioMakesTheFunctionListFail)
{
    // A misspelt slot key, a misspelt function name and invalid JSON are all refused.
    for (const char* scenario : {R"({"slots": [{"tokn": {}}]})", R"({"rv": {"C_Logn": 160}})", "{not json"}) {
        EXPECT_THROW(load(scenario), std::runtime_error) << scenario;
        EXPECT_EQ(traced("ScenarioError").size(), 1u) << scenario;
        // Each refusal leaves one ScenarioError line and a failed C_GetFunctionList with rv 5,
        // which makes load throw.
        EXPECT_EQ(traced("C_GetFunctionList"), std::vector<std::string> {"C_GetFunctionList rv=5"}) << scenario;
        // Removing the trace means each case counts only its own lines.
        std::filesystem::remove(trace_);
    }
}

} // namespace
