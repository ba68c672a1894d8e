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
    std::filesystem::copy(testCard().folder / "tokens", dir_ / "tokens", std::filesystem::copy_options::recursive);
    config_ = dir_ / "softhsm2.conf";
    writeFile(config_, "directories.tokendir = " + (dir_ / "tokens").string() +
                           "\nobjectstore.backend = file\nlog.level = ERROR\nslots.removable = false\n");
}

CardCopy::~CardCopy() = default;

HostOptions CardCopy::hostOptions() const
{
    HostOptions options;
    if (daemon_)
        options.prefix = {"nsenter", "--target", std::to_string(daemon_->pid()), "--mount", "--ipc", "--"};
    else
        options.env["SOFTHSM2_CONF"] = config_.string();
    return options;
}

std::string CardCopy::slotDescription() const
{
    // opencryptoki's software token describes its slot as "Linux", padded with NULs.
    return token_ == Token::opencryptoki ? "Linux" : card().description["slot_description"].asString();
}

std::string CardCopy::wrongCodeMessage(int nth) const
{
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

} // namespace testing_support
