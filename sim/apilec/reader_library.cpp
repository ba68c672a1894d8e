/*
 * Implements the simulated reader library on top of a parsed scenario. Sessions are opened against
 * the reader named by the resources given to init, or otherwise the first reader of the matching
 * type. Each card call checks its arguments, then the session's existence and kind, then the card
 * on that reader, and finally copies scenario data into the caller's buffers. Failures come either
 * from failure(Error) or from error results the scenario stores on the card. The state kept across
 * calls is the resource names, the session table and the forced-failure countdowns.
 */
#include "sim/apilec/reader_library.h"

#include <algorithm>
#include <cstring>

namespace sim::apilec {

namespace {

// Maps a card kind to the reader type looked for when init named no resource.
std::uint16_t readerType(CardKind kind)
{
    return kind == CardKind::Cps ? sc::apilec::kReaderTypeCps : sc::apilec::kReaderTypeVitale;
}

// Copies `bytes` when they fit the caller's buffer; the read's warning, if any, comes with code 104.
Result deliver(const VitaleRead& read, void* buffer, std::uint32_t* length)
{
    if (read.bytes.size() > *length) {
        *length = static_cast<std::uint32_t>(read.bytes.size());
        return failure(Error::BufferTooSmall);
    }
    std::memcpy(buffer, read.bytes.data(), read.bytes.size());
    *length = static_cast<std::uint32_t>(read.bytes.size());
    if (read.warning)
        return {sc::apilec::kWarning, *read.warning};
    return {};
}

// Dictionary labels and API information use the same buffer rules, with no warning.
Result deliver(const std::string& bytes, void* buffer, std::uint32_t* length)
{
    return deliver(VitaleRead{bytes, std::nullopt}, buffer, length);
}

// Any nonzero return code stops the calling method and is passed back unchanged.
bool failed(const Result& result)
{
    return result.returnCode != 0;
}

} // namespace

// sessions_ reads scenario_.firstSession, so scenario_ must be initialised first, which requires
// it to be declared before sessions_.
ReaderLibrary::ReaderLibrary(const Json::Value& scenario)
    : scenario_(parseScenario(scenario)), sessions_(scenario_.firstSession)
{
}

// take() consumes one occurrence, and the entry is returned as a copy.
std::optional<ForcedFailure> ReaderLibrary::forcedFailure(const std::string& function)
{
    const auto it = scenario_.failures.find(function);
    if (it == scenario_.failures.end() || !it->second.countdown.take())
        return std::nullopt;
    return it->second;
}

Result ReaderLibrary::init(const char* configDir, const char* vitaleResource, const char* cpsResource, char* output)
{
    if (!configDir || !vitaleResource || !cpsResource || !output)
        return failure(Error::BadArgument);
    vitaleResource_ = vitaleResource;
    cpsResource_ = cpsResource;
    // The summary is cut to kInitOutputSize - 1 characters so the terminator always fits.
    const std::string summary = "Vitale=" + *vitaleResource_ + " CPS=" + *cpsResource_;
    const std::size_t size = std::min(summary.size(), sc::apilec::kInitOutputSize - 1);
    std::memcpy(output, summary.data(), size);
    output[size] = '\0';
    return {};
}

// A null records pointer is a size query: count and total both become the number of listed
// readers. With 3 listed readers and count 2, two records are filled, count becomes 2, total
// becomes 3, and BufferTooSmall is returned.
Result ReaderLibrary::list(const char* configDir, sc::apilec::ReaderRecord* records, std::uint16_t* count,
                           std::uint16_t* total) const
{
    if (!configDir || !count || !total)
        return failure(Error::BadArgument);
    std::vector<const Reader*> listed;
    for (const Reader& reader : scenario_.readers) {
        if (reader.listed)
            listed.push_back(&reader);
    }
    *total = static_cast<std::uint16_t>(listed.size());
    if (!records) {
        *count = *total;
        return {};
    }
    const std::size_t filled = std::min<std::size_t>(*count, listed.size());
    for (std::size_t i = 0; i < filled; ++i) {
        // The record is zeroed first, so the bytes after the copied name stay zero.
        records[i] = sc::apilec::ReaderRecord{};
        std::memcpy(records[i].name, listed[i]->name.data(), listed[i]->name.size());
        records[i].type = listed[i]->type;
    }
    const bool truncated = filled < listed.size();
    *count = static_cast<std::uint16_t>(filled);
    return truncated ? failure(Error::BufferTooSmall) : Result{};
}

// A resource name given to init takes precedence over the type, and the first match wins. With no
// match there is no reader, and the session still opens.
std::optional<std::size_t> ReaderLibrary::readerFor(CardKind kind) const
{
    const auto& resource = kind == CardKind::Cps ? cpsResource_ : vitaleResource_;
    const auto& readers = scenario_.readers;
    const auto it =
        resource
            ? std::find_if(readers.begin(), readers.end(), [&](const Reader& r) { return r.name == *resource; })
            : std::find_if(readers.begin(), readers.end(), [&](const Reader& r) { return r.type == readerType(kind); });
    if (it == readers.end())
        return std::nullopt;
    return static_cast<std::size_t>(it - readers.begin());
}

Result ReaderLibrary::open(CardKind kind, const char* configDir, const char* readerKind, std::uint16_t* session)
{
    if (!configDir || !readerKind || !session)
        return failure(Error::BadArgument);
    // The session opens even without a reader; the card calls then find no card on it.
    const auto number = sessions_.open(Session{kind, readerFor(kind)});
    if (!number)
        return failure(Error::Internal);
    *session = *number;
    return {};
}

Result ReaderLibrary::close(CardKind kind, std::uint16_t number)
{
    const Session* session = nullptr;
    if (const Result found = lookup(number, kind, session); failed(found))
        return found;
    sessions_.close(number);
    return {};
}

// An unknown number is reported before a kind mismatch.
Result ReaderLibrary::lookup(std::uint16_t number, CardKind kind, const Session*& session) const
{
    session = sessions_.find(number);
    if (!session)
        return failure(Error::UnknownSession);
    if (session->kind != kind)
        return failure(Error::WrongSessionKind);
    return {};
}

// Null when the session has no reader or the reader holds no card.
const Card* ReaderLibrary::cardOf(const Session& session) const
{
    if (!session.reader)
        return nullptr;
    const auto& card = scenario_.readers[*session.reader].card;
    return card ? &*card : nullptr;
}

// Order of checks: session, then card presence (Timeout), then kind (WrongCard), then timing. With
// insertionDelay 500, a timeout of 300 returns the card's timeoutError, while a timeout of 500
// succeeds because the comparison is strict.
Result ReaderLibrary::awaitInsertion(std::uint16_t number, CardKind kind, std::int32_t timeout, const Card*& card) const
{
    const Session* session = nullptr;
    if (const Result found = lookup(number, kind, session); failed(found))
        return found;
    card = cardOf(*session);
    if (!card)
        return failure(Error::Timeout);
    if (card->kind != kind)
        return failure(Error::WrongCard);
    if (card->absent || card->insertionDelay > timeout)
        return card->timeoutError;
    return {};
}

// Unlike awaitInsertion, an absent card here gives NoCard rather than a timeout.
Result ReaderLibrary::presentCard(std::uint16_t number, CardKind kind, const Card*& card) const
{
    const Session* session = nullptr;
    if (const Result found = lookup(number, kind, session); failed(found))
        return found;
    card = cardOf(*session);
    if (!card || card->absent)
        return failure(Error::NoCard);
    if (card->kind != kind)
        return failure(Error::WrongCard);
    return {};
}

Result ReaderLibrary::insertCps(std::uint16_t session, std::int32_t timeout, char* civility, char* holderName,
                                std::uint16_t* cardState) const
{
    if (!civility || !holderName || !cardState)
        return failure(Error::BadArgument);
    const Card* card = nullptr;
    if (const Result inserted = awaitInsertion(session, CardKind::Cps, timeout, card); failed(inserted))
        return inserted;
    // Fixed-length copies, with no terminator added.
    std::memcpy(civility, card->cps.civility.data(), sc::apilec::kCivilityLength);
    std::memcpy(holderName, card->cps.holderName.data(), sc::apilec::kHolderNameLength);
    *cardState = card->state;
    return {};
}

Result ReaderLibrary::insertVitale(std::uint16_t session, std::int32_t timeout, std::uint16_t* cardState) const
{
    if (!cardState)
        return failure(Error::BadArgument);
    const Card* card = nullptr;
    if (const Result inserted = awaitInsertion(session, CardKind::Vitale, timeout, card); failed(inserted))
        return inserted;
    *cardState = card->state;
    return {};
}

Result ReaderLibrary::remove(CardKind kind, std::uint16_t number, std::int32_t timeout) const
{
    const Session* session = nullptr;
    if (const Result found = lookup(number, kind, session); failed(found))
        return found;
    // Removing when no card is present succeeds at once.
    const Card* card = cardOf(*session);
    if (!card || card->absent)
        return {};
    // With the same strict comparison, removalDelay 200 and timeout 200 succeed.
    if (card->notRemoved || card->removalDelay > timeout)
        return card->timeoutError;
    return {};
}

Result ReaderLibrary::readVitale(std::uint16_t session, std::uint16_t cpsSession, unsigned char* buffer,
                                 std::uint32_t* length) const
{
    if (!buffer || !length)
        return failure(Error::BadArgument);
    const Card* card = nullptr;
    if (const Result present = presentCard(session, CardKind::Vitale, card); failed(present))
        return present;
    // Zero means no CPS session. Otherwise the session must exist and be of the CPS kind, but its
    // card is not checked.
    if (cpsSession != 0) {
        const Session* cps = nullptr;
        if (const Result found = lookup(cpsSession, CardKind::Cps, cps); failed(found))
            return found;
    }
    return deliver(card->vitale.reading, buffer, length);
}

Result ReaderLibrary::readIdentification(std::uint16_t session, unsigned char* buffer, std::uint32_t* length) const
{
    if (!buffer || !length)
        return failure(Error::BadArgument);
    const Card* card = nullptr;
    if (const Result present = presentCard(session, CardKind::Vitale, card); failed(present))
        return present;
    return deliver(card->vitale.identification, buffer, length);
}

Result ReaderLibrary::controlCps(std::uint16_t session, const char* pin, char* validityDate, char* appId,
                                 char* cardType, char* presentPinCode, char* category) const
{
    if (!pin || !validityDate || !appId || !cardType || !presentPinCode || !category)
        return failure(Error::BadArgument);
    const Card* card = nullptr;
    if (const Result present = presentCard(session, CardKind::Cps, card); failed(present))
        return present;
    const CpsData& cps = card->cps;
    *presentPinCode = cps.presentPinCode;
    // A scenario with no PIN accepts any PIN.
    if (cps.pin && *cps.pin != pin)
        return cps.pinError;
    std::memcpy(validityDate, cps.validityDate.data(), sc::apilec::kValidityDateLength);
    std::memcpy(appId, cps.appId.data(), sc::apilec::kAppIdLength);
    *cardType = cps.cardType;
    *category = cps.category;
    return {};
}

Result ReaderLibrary::dictionary(const char* configDir, std::uint16_t number, const char* text1, const char* text2,
                                 char* label, std::uint32_t* length) const
{
    if (!configDir || !text1 || !text2 || !label || !length)
        return failure(Error::BadArgument);
    const auto& entries = scenario_.dictionary;
    // All three keys must match exactly; the first matching entry is used.
    const auto it = std::find_if(entries.begin(), entries.end(), [&](const DictionaryEntry& e) {
        return e.number == number && e.text1 == text1 && e.text2 == text2;
    });
    if (it == entries.end())
        return failure(Error::UnknownEntry);
    return deliver(it->label, label, length);
}

Result ReaderLibrary::information(const char* configDir, char* buffer, std::uint32_t* length) const
{
    if (!configDir || !buffer || !length)
        return failure(Error::BadArgument);
    // The text is copied under deliver's size rule, with no warning.
    return deliver(scenario_.information, buffer, length);
}

} // namespace sim::apilec
