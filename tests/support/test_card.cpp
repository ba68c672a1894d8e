#include "tests/support/test_card.h"

#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

#include <json/reader.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <thread>

namespace testing_support {

namespace {

std::string quoted(const std::string& text) { return "'" + text + "'"; }

void makeCard(const std::filesystem::path& folder)
{
    const std::string command = "CARDTOOL=" + quoted(KAVO_TEST_CARDTOOL) + " " + quoted(KAVO_TEST_MAKE_CARD) + " " +
                                quoted(folder.string()) + " > /dev/null";
    if (std::system(command.c_str()) != 0)
        throw std::runtime_error("make-test-card failed for " + folder.string());
}

Json::Value readDescription(const std::filesystem::path& file)
{
    std::ifstream in(file);
    Json::Value value;
    std::string errors;
    if (!in || !Json::parseFromStream(Json::CharReaderBuilder(), in, &value, &errors))
        throw std::runtime_error("cannot read " + file.string() + ": " + errors);
    return value;
}

TestCard loadCard()
{
    const std::filesystem::path shared = KAVO_TEST_CARD_DIR;
    if (std::filesystem::exists(shared / "card.json"))
        return {shared, readDescription(shared / "card.json")};
    static std::optional<TempDir> own;
    own.emplace("kavo-card");
    makeCard(own->path() / "card");
    return {own->path() / "card", readDescription(own->path() / "card" / "card.json")};
}

// The test card written on opencryptoki's software token: the folder whose lib/ holds the token. Made
// by the test run (CTest fixture opencryptoki_card_build), or once for this process.
const std::filesystem::path& opencryptokiCard()
{
    static const std::filesystem::path folder = [] {
        const std::filesystem::path shared = KAVO_TEST_OPENCRYPTOKI_CARD_DIR;
        if (std::filesystem::exists(shared / "lib" / "swtok" / "NVTOK.DAT"))
            return shared;
        static std::optional<TempDir> own;
        own.emplace("kavo-ock-card");
        const auto made = own->path() / "card";
        const std::string command = "CARDTOOL=" + quoted(KAVO_TEST_CARDTOOL) + " " +
                                    quoted(KAVO_TEST_MAKE_OPENCRYPTOKI_CARD) + " " + quoted(testCard().folder.string()) +
                                    " " + quoted(made.string()) + " > /dev/null";
        if (std::system(command.c_str()) != 0)
            throw std::runtime_error("make-opencryptoki-card failed for " + made.string());
        return made;
    }();
    return folder;
}

// The test card written on a tpm2-pkcs11 token: the folder holding the TPM's state/ and the store/. Made
// by the test run (CTest fixture tpm2_card_build), or once for this process.
const std::filesystem::path& tpm2Card()
{
    static const std::filesystem::path folder = [] {
        const std::filesystem::path shared = KAVO_TEST_TPM2_CARD_DIR;
        if (std::filesystem::exists(shared / "store" / "tpm2_pkcs11.sqlite3"))
            return shared;
        static std::optional<TempDir> own;
        own.emplace("kavo-tpm2-card");
        const auto made = own->path() / "card";
        const std::string command = "CARDTOOL=" + quoted(KAVO_TEST_CARDTOOL) + " " + quoted(KAVO_TEST_MAKE_TPM2_CARD) +
                                    " " + quoted(testCard().folder.string()) + " " + quoted(made.string()) +
                                    " > /dev/null";
        if (std::system(command.c_str()) != 0)
            throw std::runtime_error("make-tpm2-card failed for " + made.string());
        return made;
    }();
    return folder;
}

// Starts a software TPM over the folder's state and waits until it answers; its port is in the folder.
std::unique_ptr<BackgroundProcess> startTpm(const std::filesystem::path& folder, int& port)
{
    auto tpm = std::make_unique<BackgroundProcess>(std::vector<std::string>{KAVO_TEST_SWTPM_SERVE, folder.string()},
                                                   folder / "swtpm.out", folder / "swtpm.err");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!std::filesystem::exists(folder / "port") || readFile(folder / "port").empty()) {
        if (!tpm->running() || std::chrono::steady_clock::now() > deadline)
            throw std::runtime_error("swtpm did not start: " + readFile(folder / "swtpm.err"));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    port = std::stoi(readFile(folder / "port"));
    return tpm;
}

// Starts the slot daemon over the folder's token and waits for its socket.
std::unique_ptr<BackgroundProcess> startOpencryptoki(const std::filesystem::path& folder)
{
    auto daemon = std::make_unique<BackgroundProcess>(
        std::vector<std::string>{KAVO_TEST_OPENCRYPTOKI_NAMESPACE, folder.string()}, folder / "daemon.out",
        folder / "daemon.err");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!std::filesystem::exists(folder / "run" / "pkcsslotd.socket")) {
        if (!daemon->running() || std::chrono::steady_clock::now() > deadline)
            throw std::runtime_error("pkcsslotd did not start: " + readFile(folder / "daemon.err"));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return daemon;
}

} // namespace

Token testToken()
{
    const char* name = std::getenv("KAVO_TEST_TOKEN");
    if (!name || std::string(name) == "softhsm2")
        return Token::softhsm2;
    if (std::string(name) == "opencryptoki")
        return Token::opencryptoki;
    if (std::string(name) == "tpm2")
        return Token::tpm2;
    throw std::invalid_argument(std::string("unknown KAVO_TEST_TOKEN ") + name);
}

const TestCard& testCard()
{
    static const TestCard card = loadCard();
    return card;
}

CardCopy::CardCopy(Token token) : token_(token), dir_("kavo-card-copy")
{
    if (token_ == Token::opencryptoki) {
        std::filesystem::copy(opencryptokiCard() / "lib", dir_ / "lib", std::filesystem::copy_options::recursive);
        daemon_ = startOpencryptoki(dir_.path());
        return;
    }
    if (token_ == Token::tpm2) {
        for (const char* part : {"state", "store"})
            std::filesystem::copy(tpm2Card() / part, dir_ / part, std::filesystem::copy_options::recursive);
        daemon_ = startTpm(dir_.path(), tpmPort_);
        std::filesystem::create_directories(dir_ / "locallib");
        std::filesystem::copy_file(tpm2ModulePath(), dir_ / "locallib" / "libcps3_pkcs11.so");
        return;
    }
    std::filesystem::copy(testCard().folder / "tokens", dir_ / "tokens", std::filesystem::copy_options::recursive);
    config_ = dir_ / "softhsm2.conf";
    writeFile(config_, "directories.tokendir = " + (dir_ / "tokens").string() +
                           "\nobjectstore.backend = file\nlog.level = ERROR\nslots.removable = false\n");
}

CardCopy::~CardCopy() = default;

HostOptions CardCopy::hostOptions() const
{
    HostOptions options;
    if (token_ == Token::opencryptoki) {
        // opencryptoki unloads its software token at C_Finalize but keeps what it allocated: held loaded, its
        // allocations stay attributed to it (tests/lsan.supp) in the sanitized runs.
        options.prefix = {"nsenter", "--target", std::to_string(daemon_->pid()), "--mount", "--ipc", "--",
                          "env", "LD_PRELOAD=" KAVO_TEST_OPENCRYPTOKI_SOFT_TOKEN};
    } else if (token_ == Token::tpm2) {
        options.env["TPM2_PKCS11_TCTI"] = "swtpm:host=127.0.0.1,port=" + std::to_string(tpmPort_);
        options.env["TPM2_PKCS11_STORE"] = (dir_ / "store").string();
        // The TPM software stack's own warnings, on the harness's standard error, are not the plug-in's.
        options.env["TSS2_LOG"] = "all+NONE";
        // The first place the plug-in looks for its card library, in a mount namespace of the run's own.
        options.prefix = {"unshare", "--mount", "--propagation", "private", "--", "sh", "-c",
                          "mount --bind \"$0\" /usr/local/lib && exec \"$@\"", (dir_ / "locallib").string()};
    } else {
        options.env["SOFTHSM2_CONF"] = config_.string();
    }
    return options;
}

std::string CardCopy::slotDescription() const
{
    // opencryptoki's software token describes its slot as "Linux", padded with NULs; tpm2-pkcs11 by its
    // token's label.
    if (token_ == Token::opencryptoki)
        return "Linux";
    if (token_ == Token::tpm2)
        return card().description["token_label"].asString();
    return card().description["slot_description"].asString();
}

std::string CardCopy::wrongCodeMessage(int nth) const
{
    // tpm2-pkcs11 sets no PIN flag: the TPM locks itself out at the third wrong code.
    if (token_ == Token::tpm2)
        return nth < 3 ? "Code PIN incorrect." : "Le code CPS est invalide, la carte est bloquée";
    if (token_ == Token::softhsm2 || nth == 1)
        return "Le code CPS est invalide, il reste deux essais";
    return nth == 2 ? "Le code CPS est invalide, il reste un essai" : "Le code CPS est invalide, la carte est bloquée";
}

const CardCopy& processCardCopy()
{
    static const CardCopy copy;
    static const bool named = ::setenv("SOFTHSM2_CONF", copy.config().c_str(), 1) == 0;
    if (!named)
        throw std::runtime_error("cannot set SOFTHSM2_CONF");
    return copy;
}

const std::filesystem::path& emptyTokenConfig()
{
    static const TempDir folder("kavo-softhsm");
    static const std::filesystem::path config = [] {
        std::filesystem::create_directories(folder / "tokens");
        writeFile(folder / "softhsm2.conf", "directories.tokendir = " + (folder / "tokens").string() +
                                                "\nobjectstore.backend = file\nlog.level = ERROR\n");
        return folder / "softhsm2.conf";
    }();
    return config;
}

std::filesystem::path softHsmModulePath() { return KAVO_TEST_SOFTHSM2_MODULE; }
std::filesystem::path faultModulePath() { return KAVO_TEST_PKCS11_FAULT; }
std::filesystem::path tpm2ModulePath() { return KAVO_TEST_TPM2_MODULE; }

} // namespace testing_support
