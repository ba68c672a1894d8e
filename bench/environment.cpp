/*
 * Resolves the bench's paths from environment variables and the build-time KAVO_BENCH_PLUGIN path.
 * It reads the test card's card.json once and keeps the parsed value for the PIN and token label.
 */
#include "bench/environment.h"

#include "platform/environment.h"

#include <json/reader.h>
#include <json/value.h>

#include <fstream>
#include <stdexcept>

namespace bench {

namespace {

const Json::Value& cardDescription()
{
    // Initialised on first use; if the initialiser throws, the static stays uninitialised and the
    // next call tries again.
    static const Json::Value description = [] {
        std::ifstream in(cardFolder() / "card.json");
        Json::Value value;
        if (!in || !Json::parseFromStream(Json::CharReaderBuilder(), in, &value, nullptr))
            throw std::runtime_error("cannot read card.json of the test card");
        return value;
    }();
    return description;
}

} // namespace

std::filesystem::path bundleFolder()
{
    if (const auto bundle = platform::environmentVariable("KAVO_BENCH_BUNDLE"); bundle && !bundle->empty())
        return std::filesystem::path(*bundle) / "Contents";
    // Without a bundle variable, the folder two levels above the built plug-in file stands for
    // Contents, and pluginFile appends the plug-in's own folder name again.
    return std::filesystem::path(KAVO_BENCH_PLUGIN).parent_path().parent_path();
}

std::filesystem::path pluginFile()
{
    return bundleFolder() / std::filesystem::path(KAVO_BENCH_PLUGIN).parent_path().filename() / "Kavo.4DX";
}

std::filesystem::path cardFolder()
{
    const auto card = platform::environmentVariable("KAVO_BENCH_CARD");
    if (!card || card->empty())
        throw std::runtime_error("KAVO_BENCH_CARD names no test card (run scripts/bench)");
    return *card;
}

std::string cardPin() { return cardDescription()["pin"].asString(); }

std::string cardTokenLabel() { return cardDescription()["token_label"].asString(); }

} // namespace bench
