// The closed libraries the plug-in loads: the reader library beside it, MICA and the card's PKCS#11
// library among their candidates.

#include "core/seams.h"
#include "crypto/card_library.h"
#include "crypto/exception.h"
#include "crypto/session.h"
#include "mica/binding.h"
#include "mica/mica_api.h"
#include "platform/library_names.h"
#include "sc/reader_queries.h"
#include "tools/doctor/checks.h"
#include "utils/file.h"

#include <fmt/format.h>

#include <cstring>
#include <system_error>

namespace doctor {

namespace {

// Lists each candidate with whether it exists. A bare file name has no folder to look in and is
// counted present without touching the disk; a failed existence query reads as absent.
Json::Value candidateList(const std::vector<std::filesystem::path>& candidates)
{
    Json::Value list(Json::arrayValue);
    for (const auto& candidate : candidates) {
        std::error_code error;
        Json::Value entry;
        entry["path"] = utils::pathToUtf8(candidate);
        entry["present"] = !candidate.has_parent_path() || std::filesystem::exists(candidate, error);
        list.append(entry);
    }
    return list;
}

// Joins with ", " the names of the readers of one type, so readers "A" and "B" give "A, B". The
// result is empty when none matches.
std::string readerKinds(const std::vector<sc::ReaderInfo>& readers, sc::ReaderType type)
{
    std::string names;
    for (const auto& reader : readers)
        if (reader.type == type)
            names += (names.empty() ? "" : ", ") + reader.name;
    return names;
}

} // namespace

// Opens the reader library beside the plug-in and keeps it in the context, because checkReaders
// calls into it, so this check must run first. It then asks Lec_InformationsAPI for its
// information with the bundle's configuration folder. A missing symbol and a failed call both
// leave no block and fail the check.
CheckResult checkReaderLibrary(Context& context)
{
    const auto file = context.pluginFolder / platform::readerLibraryFileName();
    Json::Value details;
    details["file"] = utils::pathToUtf8(file);
    context.readerLibrary = platform::DynamicLibrary::open(file);
    if (!context.readerLibrary) {
        details["error"] = platform::DynamicLibrary::lastError();
        return result(Status::fail,
                      fmt::format("La bibliothèque des lecteurs {} est introuvable ou ne se charge pas : réinstallez "
                                  "le logiciel du lecteur et Kavo.bundle.",
                                  utils::pathToUtf8(file)),
                      details);
    }
    const auto information = context.readerLibrary.function<sc::InformationFunction>("Lec_InformationsAPI");
    const auto block = information
                           ? sc::informationBlock(information, sc::configurationDirectoryOf(context.resources).c_str())
                           : std::nullopt;
    if (!block)
        return result(Status::fail,
                      "La bibliothèque des lecteurs se charge mais ne répond pas à sa demande d'informations : "
                      "réinstallez le logiciel du lecteur.",
                      details);
    // When the versions hold no "version" field, the message shows an empty version.
    details["versions"] = sc::readerLibraryVersions(*block);
    return result(
        Status::ok,
        fmt::format("La bibliothèque des lecteurs répond (version {}).", details["versions"]["version"].asString()),
        details);
}

// Needs the library kept by checkReaderLibrary; without it or its Lec_ListeLecteurs symbol,
// nothing is listed. No reader at all fails. Readers of only one kind warn, and both kinds pass.
CheckResult checkReaders(Context& context)
{
    const auto list =
        context.readerLibrary ? context.readerLibrary.function<sc::ListReadersFunction>("Lec_ListeLecteurs") : nullptr;
    if (!list)
        return result(Status::fail, "Lecteurs non vérifiés : la bibliothèque des lecteurs n'est pas disponible.");
    const auto readers = sc::listReaders(list, sc::configurationDirectoryOf(context.resources).c_str());
    Json::Value details;
    Json::Value entries(Json::arrayValue);
    for (const auto& reader : readers) {
        Json::Value entry;
        entry["name"] = reader.name;
        entry["type"] = sc::typeName(reader.type);
        entries.append(entry);
    }
    details["readers"] = entries;
    const auto vitale = readerKinds(readers, sc::ReaderType::Vitale);
    const auto cps = readerKinds(readers, sc::ReaderType::CPX);
    if (readers.empty())
        return result(Status::fail, "Aucun lecteur de cartes n'est vu : branchez le lecteur et vérifiez son pilote.",
                      details);
    // With both kinds missing, the message names Vitale only, since it is tested first.
    if (vitale.empty() || cps.empty())
        return result(Status::warn,
                      fmt::format("{} lecteur(s) vu(s) mais aucun lecteur {} : branchez-le ou vérifiez la "
                                  "configuration du lecteur.",
                                  readers.size(), vitale.empty() ? "Vitale" : "CPS"),
                      details);
    return result(Status::ok, fmt::format("Lecteur Vitale : {} ; lecteur CPS : {}.", vitale, cps), details);
}

// The candidate list is only reported. The library actually used is whatever
// mica::loadFirstCandidate returns from the plug-in folder. A missing MICA only warns, as only
// Vitale requests depend on it.
CheckResult checkMica(Context& context)
{
    const auto candidates =
        platform::micaLibraryCandidates(core::environmentVariable("PROGRAMFILES"), context.pluginFolder);
    Json::Value details;
    details["candidates"] = candidateList(candidates);
    const auto library = mica::loadFirstCandidate(context.pluginFolder);
    if (!library)
        return result(Status::warn,
                      "MICA est introuvable : les demandes avec la carte Vitale échoueront ; installez MICA.", details);
    details["file"] = utils::pathToUtf8(library.fileName());
    const auto readVersion = library.function<mica::LireVersionFunction>(mica::kLireVersionName);
    // Zeroed, and read below with strnlen bounded by its size, so a version that fills the buffer
    // without a terminator is cut at the buffer's end. A non-zero return from the version function
    // counts as a failure.
    char version[mica::kVersionBufferSize] = {};
    if (!readVersion || readVersion(version) != 0)
        return result(Status::warn,
                      fmt::format("MICA se charge ({}) mais ne donne pas sa version : réinstallez MICA.",
                                  utils::pathToUtf8(library.fileName())),
                      details);
    details["version"] = std::string(version, strnlen(version, sizeof version));
    return result(Status::ok,
                  fmt::format("MICA {} est chargé depuis {}.", details["version"].asString(),
                              utils::pathToUtf8(library.fileName())),
                  details);
}

// Loads the card library into a crypto session. The session is put in context.card only on
// success, for later checks to use. A crypto::Exception while loading fails the check and reports
// its message and code.
CheckResult checkCardLibrary(Context& context)
{
    const auto candidates =
        platform::cryptoLibraryCandidates(core::environmentVariable("SYSTEMROOT"), context.pluginFolder);
    Json::Value details;
    details["candidates"] = candidateList(candidates);
    const auto folder = context.pluginFolder;
    std::shared_ptr<crypto::Session> session;
    try {
        session = std::make_shared<crypto::Session>(crypto::CardLibrary::loadFirstCandidateIn(folder));
    } catch (const crypto::Exception& e) {
        details["error"] = e.message();
        details["code"] = e.code();
        return result(Status::fail,
                      fmt::format("La bibliothèque de la carte CPS ne se charge pas ({}) : installez le logiciel de la "
                                  "carte CPS.",
                                  e.message()),
                      details);
    }
    context.card = session;
    details["file"] = utils::pathToUtf8(session->libraryFile());
    details["version"] = session->libraryVersion();
    return result(Status::ok,
                  fmt::format("La bibliothèque de la carte CPS {} (version {}) est chargée.",
                              utils::pathToUtf8(session->libraryFile()), details["version"].asString()),
                  details);
}

} // namespace doctor
