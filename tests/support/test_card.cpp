#include "tests/support/test_card.h"

#include "tests/support/temp_dir.h"

#include <json/reader.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>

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

} // namespace

const TestCard& testCard()
{
    static const TestCard card = loadCard();
    return card;
}

CardCopy::CardCopy() : dir_("kavo-card-copy")
{
    std::filesystem::copy(testCard().folder / "tokens", dir_ / "tokens", std::filesystem::copy_options::recursive);
    config_ = dir_ / "softhsm2.conf";
    writeFile(config_, "directories.tokendir = " + (dir_ / "tokens").string() +
                           "\nobjectstore.backend = file\nlog.level = ERROR\nslots.removable = false\n");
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
