#include "plugin/lifecycle.h"

#include "certificates/ca_chain_update.h"
#include "core/paths.h"
#include "core/plugin_exception.h"
#include "core/process.h"
#include "crypto/card_access.h"
#include "crypto/exception.h"
#include "log/logger.h"
#include "mica/binding.h"
#include "mica/codes.h"
#include "mica/startup.h"
#include "platform/dynamic_library.h"
#include "platform/library_names.h"
#include "platform/locale.h"
#include "platform/once.h"
#include "platform/timezone.h"
#include "plugin/build_info.h"
#include "transport/state.h"
#include "utils/file.h"

#include <curl/curl.h>

#include <memory>

namespace lifecycle {

namespace {

void logBuildFacts()
{
    logger::info("Compilé avec {} {} (arch: {})", build_info::compilerName(), build_info::compilerVersion(),
                 build_info::architecture());
    logger::info("zLib version : {}", build_info::zlibVersion());
    logger::info("Kavo version : {}", build_info::kPluginVersion);
    logger::info("JsonCpp version: {}", build_info::jsoncppVersion());
    logger::info("pugiXML version: {}", build_info::pugixmlVersion());
    const curl_version_info_data* curl = curl_version_info(CURLVERSION_NOW);
    logger::info("curl version : {}", curl->version);
    std::string protocols;
    for (const char* const* protocol = curl->protocols; protocol && *protocol; ++protocol) {
        protocols += *protocol;
        protocols += ' ';
    }
    logger::info("    protocols: {}", protocols);
    logger::info("OpenSSL version : {}", build_info::opensslVersion());
}

void installTimeZones()
{
    const auto folder = paths::resourcesFolder() / "tzdata";
    logger::info("Timezone database path : {}", folder.string());
    if (const auto refused = platform::installTimeZoneDatabase(folder))
        logger::error("Base des fuseaux horaires non installée : {}.", *refused);
}

// The reader library is imported: the system loaded it with the plug-in.
void logReaderLibraryLocation()
{
    const auto library = platform::DynamicLibrary::findLoaded(platform::readerLibraryFileName());
    logger::info("Emplacement de la dll apilec: {}", library.fileName().string());
}

// A CA chain that cannot be had leaves the client without a handle: the card readers, parameters and
// every other command still work, and commands 5 and 15 set the handle up again and fail with the reason.
// After a failed download they fail at once for a few minutes instead of waiting on the publication
// server again each time.
void startHttpClient()
{
    logger::info("Initialisation de CURL.");
    transport::installCaChainCheck([backoff = std::make_shared<certificates::DownloadBackoff>()](
                                       const std::filesystem::path& caPath) {
        certificates::updateCertificates(caPath, *backoff);
    });
    try {
        transport::setUpClient();
    } catch (const std::exception& e) {
        logger::error("Initialisation de CURL impossible : {}", e.what());
        return;
    }
    logger::info("    => OK.");
}

void startMica()
{
    logger::info("Initialisation de Mica.");
    mica::startMica();
}

// Loads and initialises the card's library. The first failure ends start-up, to be retried by the next
// call; the retries go on without the library and say why, so that a workstation without the card's
// software still reads cards and certificates (the card commands load the library on use and fail with
// the reason).
void startCryptoLibrary()
{
    logger::info("Initialisation de la cryptolib.");
    auto& card = crypto::card();
    try {
        card.start();
    } catch (const crypto::Exception& e) {
        if (card.failedStarts() == 1)
            throw;
        logger::error("Initialisation de la cryptolib impossible : {}", e.message());
        return;
    }
    logger::info("    => OK.");
}

} // namespace

void runStartup()
{
    platform::useUserDefaultLocale();
    const auto logPath = paths::logFilePath();
    logger::setConfig({"Kavo", logPath, true, true});
    logger::info("Chemin log : {}", logPath.string());
    logger::info("Chemin du plugin : {}", paths::modulePath().string());
    logBuildFacts();
    paths::setCaFilePath(utils::pathToUtf8(paths::resourcesFolder() / "cacert.crt"));
    installTimeZones();
    logReaderLibraryLocation();
    startHttpClient();
    startMica();
    startCryptoLibrary();
}

void ensureStarted() { core::process().startup.get().run(runStartup); }

void initialiseHost() { curl_global_init(CURL_GLOBAL_ALL); }

void shutdown()
{
    mica::MICA_Terminer();
    curl_global_cleanup();
    auto& card = crypto::card();
    card.end();
    // A host that shuts the plug-in down has no business signing with the code any more.
    card.code().forget();
    logger::clearConfig();
}

void close()
{
    // The C-level crypto close step: the card session closed and the card library finished; the next card
    // command initialises it afresh, which also brings back a card its library lost track of.
    logger::printfLine(logger::PrintfLevel::debug, "CloseCrypto start ...");
    crypto::card().end();
    logger::printfLine(logger::PrintfLevel::debug, "CloseCrypto end ...");
    if (mica::MICA_Terminer() == mica::kInternalError)
        throw PluginException(std::string(mica::kClosingInternalErrorText), mica::kInternalError);
    transport::destroyClientHandle();
}

} // namespace lifecycle
