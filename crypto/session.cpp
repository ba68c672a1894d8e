#include "crypto/session.h"

#include "crypto/cps_code.h"
#include "crypto/exception.h"
#include "crypto/library_call.h"
#include "crypto/return_values.h"
#include "log/logger.h"
#include "utils/printable.h"
#include "utils/secret.h"

#include <algorithm>
#include <array>
#include <fmt/format.h>

namespace crypto {

using namespace pkcs11;

namespace {

// Application text handed to C_OpenSession.
char kApplication[] = "WOTSVK.LJD";

// A Cryptoki text field without the trailing blanks (or NULs, which some libraries pad with).
template <std::size_t N>
std::string trimmed(const CK_UTF8CHAR (&field)[N])
{
    return utils::trimmedField(field, N);
}

bool isCpsToken(std::string_view label) { return label.starts_with("CPS3") || label.starts_with("CPS4"); }

bool isPinError(CK_RV rv) { return rv >= CKR_PIN_INCORRECT && rv <= 0xAF; }

// The message of a login refused for its PIN, from the token's retry flags; none when no flag is set.
const char* pinMessage(CK_FLAGS flags)
{
    if (flags & CKF_USER_PIN_FINAL_TRY)
        return "Le code CPS est invalide, il reste un essai";
    if (flags & CKF_USER_PIN_COUNT_LOW)
        return "Le code CPS est invalide, il reste deux essais";
    if (flags & CKF_USER_PIN_LOCKED)
        return "Le code CPS est invalide, la carte est bloquée";
    return nullptr;
}

} // namespace

Session::~Session()
{
    try {
        closeSession();
    } catch (...) {
        // A destructor lets nothing escape; the library is unloaded all the same.
    }
    functions_ = nullptr;
    library_ = {};
    readers_.clear();
}

const CK_FUNCTION_LIST& Session::api() const
{
    requireLoaded();
    return *functions_;
}

void Session::requireLoaded() const
{
    if (!functions_)
        throw Exception("Cryptolib non initialisé.", -1);
}

Session::Session(CardLibraryLoader loader) : loader_(std::move(loader)) {}

void Session::load()
{
    if (functions_)
        return;
    library_ = loader_();
    library_.initialise();

    functions_ = library_.functions();
    handle_ = 0;
    slot_ = 0;
    state_ = 0;
}

void Session::loadReaders()
{
    logger::info("Chargement des resources lecteur");
    const auto& functions = api();
    CK_ULONG count = 0;
    checkReturnValue(callLibrary("C_GetSlotList", functions.C_GetSlotList, CK_FALSE, nullptr, &count));
    std::vector<CK_SLOT_ID> slots(count);
    if (count > 0) {
        checkReturnValue(callLibrary("C_GetSlotList", functions.C_GetSlotList, CK_FALSE, slots.data(), &count));
        slots.resize(std::min<std::size_t>(count, slots.size()));
    }

    readers_.clear();
    for (const CK_SLOT_ID slot : slots) {
        CK_SLOT_INFO slotInfo{};
        callLibrary("C_GetSlotInfo", functions.C_GetSlotInfo, slot, &slotInfo);
        CK_TOKEN_INFO tokenInfo{};
        if (callLibrary("C_GetTokenInfo", functions.C_GetTokenInfo, slot, &tokenInfo) != CKR_OK) {
            logger::warn("Impossible d'obtenir les informations du lecteur, continue...");
            continue;
        }
        readers_.push_back({trimmed(slotInfo.slotDescription), slot, trimmed(tokenInfo.label)});
    }

    logger::info("Ressources lecteur trouvées:");
    for (const auto& reader : readers_)
        logger::info("({}) {}", reader.slotId, reader.description);
}

std::vector<CK_SLOT_ID> Session::findSlots(std::string_view filter)
{
    if (readers_.empty())
        loadReaders();
    std::vector<CK_SLOT_ID> slots;
    for (const auto& reader : readers_) {
        const bool named = filter.empty() || reader.description.find(filter) != std::string::npos;
        if (named && isCpsToken(reader.tokenLabel))
            slots.push_back(reader.slotId);
    }
    return slots;
}

const ReaderResource* Session::resourceOf(CK_SLOT_ID slot) const
{
    const auto found =
        std::find_if(readers_.begin(), readers_.end(), [&](const ReaderResource& r) { return r.slotId == slot; });
    return found == readers_.end() ? nullptr : &*found;
}

CK_SLOT_ID Session::chooseSlot(std::string_view cpsReader)
{
    auto slots = findSlots(cpsReader);
    if (slots.empty())
        slots = findSlots("PSS");
    if (slots.empty())
        throw Exception("Ressource lecteur inexistante ou innacessible.", 0);
    const CK_SLOT_ID chosen = slots.front();
    const ReaderResource* resource = resourceOf(chosen);
    logger::info("Lecteur selectionné : ({}) {}", chosen, resource ? resource->description : std::string());
    return chosen;
}

void Session::openSession(CK_SLOT_ID slot, std::string_view cpsReader)
{
    logger::info("Ouverture de connexion cryptolib...");
    if (handle_ != 0)
        closeSession();
    if (slot == 0)
        slot = chooseSlot(cpsReader);

    const auto& functions = api();
    CK_SESSION_HANDLE opened = 0;
    const auto open = [&] {
        return callLibrary("C_OpenSession", functions.C_OpenSession, slot, CKF_SERIAL_SESSION,
                           static_cast<CK_VOID_PTR>(kApplication), nullptr, &opened);
    };
    CK_RV rv = open();
    if (rv == CKR_TOKEN_NOT_PRESENT)
        rv = open();
    if (rv != CKR_OK)
        throw Exception("Impossible d'ouvrir une session cryptolib.", static_cast<std::int32_t>(rv));

    handle_ = opened;
    slot_ = slot;
    state_ |= kOpen;
}

void Session::closeSession()
{
    if (handle_ != 0 && functions_)
        callLibrary("C_CloseSession", functions_->C_CloseSession, handle_);
    handle_ = 0;
    slot_ = 0;
    state_ = 0;
    mechanism_.reset();
}

void Session::login(const CpsCode& code)
{
    if (handle_ == 0)
        throw Exception("Connexion cryptolib impossible : session cryptolib non initialisé.", -1);
    if (!code.valid() || code.digits().size() != 4)
        throw Exception("Connexion cryptolib impossible : code porteur entré non valide.", -1);

    std::array<CK_UTF8CHAR, 4> pin{};
    std::copy_n(code.digits().begin(), pin.size(), pin.begin());
    const CK_RV rv = callLibrary("C_Login", api().C_Login, handle_, CKU_USER, pin.data(),
                                 static_cast<CK_ULONG>(pin.size()));
    // The copy of the code does not outlive the call.
    utils::wipe(pin.data(), pin.size());

    if (rv == CKR_OK || rv == CKR_USER_ALREADY_LOGGED_IN) {
        state_ |= kLoggedIn;
        return;
    }
    if (!isPinError(rv)) {
        checkReturnValue(rv);
        return;
    }
    CK_TOKEN_INFO token{};
    checkReturnValue(callLibrary("C_GetTokenInfo", api().C_GetTokenInfo, slot_, &token));
    if (const char* message = pinMessage(token.flags))
        throw Exception(message, static_cast<std::int32_t>(rv));
    checkReturnValue(rv);
}

void Session::logout()
{
    if (handle_ == 0 || !isLoggedIn())
        return;
    // Not logged in any more (the token may have ended it already) is what was asked.
    callLibrary("C_Logout", api().C_Logout, handle_);
    state_ &= ~kLoggedIn;
}

CK_SESSION_INFO Session::getSessionInfo()
{
    CK_SESSION_INFO info{};
    checkReturnValue(callLibrary("C_GetSessionInfo", api().C_GetSessionInfo, handle_, &info));
    return info;
}

CK_TOKEN_INFO Session::tokenInfo(CK_SLOT_ID slot)
{
    CK_TOKEN_INFO info{};
    checkReturnValue(callLibrary("C_GetTokenInfo", api().C_GetTokenInfo, slot, &info));
    return info;
}

std::string Session::libraryVersion()
{
    CK_INFO info{};
    if (callLibrary("C_GetInfo", api().C_GetInfo, &info) != CKR_OK)
        return {};
    return fmt::format("{}.{:02}", info.libraryVersion.major, info.libraryVersion.minor);
}

} // namespace crypto
