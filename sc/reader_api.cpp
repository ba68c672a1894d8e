/*
 * Wraps the Lec_ functions around the plug-in's session table. Each operation turns a handle into
 * its ReaderSession through sessionFor, then calls the CPS or Vitale function with the library's
 * own session number. The return code becomes an Outcome record. Fixed-width fields are cut at
 * their first NUL, and library texts are converted from the system code page to UTF-8. Reads go
 * through readInto, which sizes the buffer and separates success, warning and failure.
 */
#include "sc/reader_api.h"

#include "platform/code_page.h"
#include "sc/configuration.h"
#include "sc/reader_library.h"
#include "sc/reader_queries.h"
#include "sc/sessions.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace sc {

namespace {

// 65535 is the library's -1 read as unsigned, so the refusals below answer in the same form as
// library failures.
constexpr std::uint16_t kNoCode = 65535;
// Error code of an operation asked of a session of the other card kind.
constexpr ApiLecError kWrongKind{kNoCode, 1};
// What an argument the library cannot take answers, without calling it.
constexpr ApiLecError kRefused{kNoCode, kNoCode};

// The text of a fixed-width field: up to its first NUL, if any.
std::string fieldText(const char* field, std::size_t width)
{
    // memchr looks only within the width, so a field filled without a NUL is taken whole: a full
    // 27-character holder name gives 27 characters.
    const auto* end = static_cast<const char*>(std::memchr(field, '\0', width));
    return std::string(field, end ? static_cast<std::size_t>(end - field) : width);
}

std::string withoutTrailingBlanks(std::string text)
{
    // find_last_not_of gives npos for an empty or all-blank text, and npos + 1 wraps to 0, so
    // erase empties it. "AB  " gives "AB".
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

// A digit character as its value, -1 for anything else.
std::int32_t digitValue(char c) { return c >= '0' && c <= '9' ? c - '0' : -1; }

// Runs one read into a buffer of `size` bytes; `read` calls the library with (buffer, length, error).
template <typename Read>
ReadOutcome readInto(std::uint32_t size, Read read)
{
    // The buffer is zero-filled, and length enters as its size so the library knows the room it
    // has.
    std::vector<unsigned char> buffer(size);
    std::uint32_t length = size;
    std::uint16_t error = 0;
    const std::uint16_t code = read(buffer.data(), &length, &error);
    // Warning 104 still delivers data, like success. Every other code discards the buffer.
    if (code != apilec::kSuccess && code != apilec::kWarning)
        return ApiLecError{code, error};
    // The copy never goes past the buffer, even if the library reports more than size bytes.
    std::string bytes(buffer.begin(), buffer.begin() + std::min(length, size));
    // With 104, the bytes travel with the code and error code so the caller can report the
    // warning.
    if (code == apilec::kWarning)
        return ApiLecWarning<std::string>{code, error, std::move(bytes)};
    return bytes;
}

// Null for a CPS session. An unknown handle throws in sessionFor.
const ReaderSession* vitaleSession(std::int32_t handle)
{
    const ReaderSession& session = sessionFor(handle);
    return session.kind == CardKind::Vitale ? &session : nullptr;
}

} // namespace

Outcome<std::uint16_t> openSession(std::int32_t kind)
{
    // Kinds other than CPS and Vitale, and a full handle table, are refused before any library
    // call.
    if (kind != static_cast<int>(CardKind::Cps) && kind != static_cast<int>(CardKind::Vitale))
        return kRefused;
    if (!handlesLeft())
        return kRefused;
    const auto cardKind = static_cast<CardKind>(kind);
    const auto open = cardKind == CardKind::Cps ? readerLibrary().Lec_OuvertureSessionCPS
                                                : readerLibrary().Lec_OuvertureSessionVitale;
    std::uint16_t apiSession = 0;
    std::uint16_t error = 0;
    const std::uint16_t code = open(configurationDirectory().c_str(), kReaderKind, &apiSession, &error);
    if (code != apilec::kSuccess)
        return ApiLecError{code, error};
    // handlesLeft was checked above, so the handle addSession yields is read directly.
    return *addSession(ReaderSession{apiSession, cardKind});
}

void closeSession(std::int32_t handle)
{
    // The session leaves the table before the library is told, so the handle is gone whatever the
    // close answers. An unknown handle does nothing, unlike the other operations.
    const auto session = removeSession(handle);
    if (!session)
        return;
    std::uint16_t error = 0;
    if (session->kind == CardKind::Cps)
        readerLibrary().Lec_FermetureSessionCPS(session->apiSession, &error);
    else
        readerLibrary().Lec_FermetureSessionVitale(session->apiSession, &error);
}

Outcome<StatusCard> insertCard(std::int32_t handle)
{
    const ReaderSession& session = sessionFor(handle);
    // The time-out is read at each insertion. A non-numeric parameter throws before the library is
    // called.
    const std::int32_t timeout = readerTimeout();
    StatusCard status;
    std::uint16_t error = 0;
    // Vitale insertion fills only the card state. The CPS call also returns civility and holder
    // name.
    if (session.kind == CardKind::Vitale) {
        const std::uint16_t code =
            readerLibrary().Lec_IntroductionMstVitale(session.apiSession, timeout, &status.etat_carte, &error);
        if (code != apilec::kSuccess)
            return ApiLecError{code, error};
        return status;
    }
    char civility[apilec::kCivilityLength] = {};
    char holderName[apilec::kHolderNameLength] = {};
    const std::uint16_t code = readerLibrary().Lec_IntroductionMstCPS(session.apiSession, timeout, civility, holderName,
                                                                      &status.etat_carte, &error);
    if (code != apilec::kSuccess)
        return ApiLecError{code, error};
    status.code_civilite = platform::codePageToUtf8(fieldText(civility, sizeof civility));
    // The blank-padded holder name is cut at a NUL and stripped of trailing blanks before
    // conversion; the civility keeps its width.
    status.nom_patronyme = platform::codePageToUtf8(withoutTrailingBlanks(fieldText(holderName, sizeof holderName)));
    return status;
}

std::optional<ApiLecError> releaseCard(std::int32_t handle)
{
    const ReaderSession& session = sessionFor(handle);
    const std::int32_t timeout = readerTimeout();
    std::uint16_t error = 0;
    const std::uint16_t code = session.kind == CardKind::Cps
                                   ? readerLibrary().Lec_RetraitMhtCPS(session.apiSession, timeout, &error)
                                   : readerLibrary().Lec_RetraitMhtVitale(session.apiSession, timeout, &error);
    if (code != apilec::kSuccess)
        return ApiLecError{code, error};
    return std::nullopt;
}

ReadOutcome readVitale(std::int32_t vitaleHandle, std::int32_t cpsHandle)
{
    const ReaderSession* session = vitaleSession(vitaleHandle);
    if (!session)
        return kWrongKind;
    // cpsHandle 0 passes library session 0, meaning none. Any other handle is looked up and throws
    // when unknown.
    const std::uint16_t cpsSession = cpsHandle == 0 ? 0 : sessionFor(cpsHandle).apiSession;
    return readInto(apilec::kVitaleReadSize, [&](unsigned char* buffer, std::uint32_t* length, std::uint16_t* error) {
        return readerLibrary().Lec_LectureVitale(session->apiSession, cpsSession, buffer, length, error);
    });
}

ReadOutcome readVitaleIdentification(std::int32_t vitaleHandle)
{
    const ReaderSession* session = vitaleSession(vitaleHandle);
    if (!session)
        return kWrongKind;
    return readInto(
        apilec::kVitaleIdentificationSize, [&](unsigned char* buffer, std::uint32_t* length, std::uint16_t* error) {
            return readerLibrary().Lec_LectureVitaleDonneesIdentification(session->apiSession, buffer, length, error);
        });
}

std::variant<ControlCPS, ErrControlCPS> controlCps(std::int32_t cpsHandle, const std::string& pin)
{
    const ReaderSession& session = sessionFor(cpsHandle);
    // A session of another kind answers 65535 / 1 with a pin code state of -1, without calling the
    // library.
    if (session.kind != CardKind::Cps)
        return ErrControlCPS{kWrongKind.return_code, kWrongKind.error_code, -1};
    char validityDate[apilec::kValidityDateLength] = {};
    char appId[apilec::kAppIdLength] = {};
    char cardType = '\0';
    char presentPinCode = '\0';
    char category = '\0';
    std::uint16_t error = 0;
    const std::uint16_t code = readerLibrary().Lec_ControleCPS(session.apiSession, pin.c_str(), validityDate, appId,
                                                               &cardType, &presentPinCode, &category, &error);
    // On failure only presentPinCode may be written, so it is the one field passed on. If left
    // untouched it is still '\0' and gives -1.
    if (code != apilec::kSuccess)
        return ErrControlCPS{code, error, digitValue(presentPinCode)};
    // The last member is true unless the category is '8' (a test card).
    return ControlCPS{fieldText(validityDate, sizeof validityDate), fieldText(appId, sizeof appId),
                      digitValue(cardType), digitValue(presentPinCode), category != '8'};
}

Outcome<std::string> dictionaryLabel(std::int32_t number, const std::string& text1, const std::string& text2)
{
    // The library takes a 16-bit number: 70000 is refused with 65535 / 65535 instead of wrapping
    // to 4464.
    if (number < 0 || number > 0xFFFF)
        return kRefused;
    char label[apilec::kDictionaryLabelSize] = {};
    std::uint32_t length = sizeof label;
    std::uint16_t error = 0;
    const std::uint16_t code =
        readerLibrary().Lec_Dictionnaire(configurationDirectory().c_str(), static_cast<std::uint16_t>(number),
                                         text1.c_str(), text2.c_str(), label, &length, &error);
    if (code != apilec::kSuccess)
        return ApiLecError{code, error};
    // After the call, length is the number of bytes written. min keeps it within the 128-byte
    // buffer, and the text also stops at a NUL.
    return platform::codePageToUtf8(fieldText(label, std::min<std::uint32_t>(length, sizeof label)));
}

std::optional<std::string> informationBlock()
{
    // Hands the library's function and configuration folder to the reader_queries overload, which
    // does the call.
    return informationBlock(readerLibrary().Lec_InformationsAPI, configurationDirectory().c_str());
}

} // namespace sc
