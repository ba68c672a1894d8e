/*
 * Keeps one PKCS#11 session on a CPS card over a loaded card library. loadReaders lists every slot
 * with a readable token into readers_, and findSlots and chooseSlot pick from that cached list.
 * openSession opens a serial session and records handle_, slot_ and the kOpen bit; login needs
 * that handle and sets kLoggedIn. closeSession clears handle_, slot_, state_ and the cached
 * signing mechanism together. Every library call goes through call(), which checks the library is
 * still ready first.
 */
#include "crypto/session.h"

#include "crypto/cps_code.h"
#include "crypto/exception.h"
#include "crypto/return_values.h"
#include "log/logger.h"
#include "utils/printable.h"
#include "utils/secret.h"

#include <algorithm>
#include <array>

namespace crypto {

using namespace pkcs11;

namespace {

// Application text handed to C_OpenSession.
char kApplication[] = "WOTSVK.LJD";

// A Cryptoki text field without the trailing blanks (or NULs, which some libraries pad with).
template <std::size_t N>
std::string trimmed(const CK_UTF8CHAR (&field)[N])
{
    // N is the full fixed size of the field, since Cryptoki text fields carry no terminator.
    return utils::trimmedField(field, N);
}

// Only the start of the label is tested, and labels are trimmed only at the end, so a label with
// leading blanks does not match.
bool isCpsToken(std::string_view label) { return label.starts_with("CPS3") || label.starts_with("CPS4"); }

constexpr const char* kBlockedCard = "Le code CPS est invalide, la carte est bloquée";

// The message of a login refused for its PIN, from the token's retry flags; none when no flag is set. A
// token may answer CKR_PIN_LOCKED without setting its flags (tpm2-pkcs11 in lockout): blocked all the same.
const char* pinMessage(CK_FLAGS flags, CK_RV rv)
{
    // The first flag found wins, so a token setting both FINAL_TRY and COUNT_LOW reads as one try
    // left.
    if (flags & CKF_USER_PIN_FINAL_TRY)
        return "Le code CPS est invalide, il reste un essai";
    if (flags & CKF_USER_PIN_COUNT_LOW)
        return "Le code CPS est invalide, il reste deux essais";
    if (flags & CKF_USER_PIN_LOCKED || rv == CKR_PIN_LOCKED)
        return kBlockedCard;
    return nullptr;
}

} // namespace

Session::Session(CardLibrary library) : library_(std::move(library)) { requireLoaded(); }

Session::~Session()
{
    // An exception leaving a destructor would end the program through std::terminate.
    try {
        closeSession();
    } catch (...) {
        // A destructor lets nothing escape.
    }
}

void Session::requireLoaded() const
{
    if (!library_.ready())
        throw Exception("Cryptolib non initialisé.", -1);
}

void Session::loadReaders()
{
    logger::info("Chargement des resources lecteur");
    CK_ULONG count = 0;
    // Two-call form: the first call, with no buffer, only gives the count; CK_FALSE asks for all
    // slots, with or without a token.
    checkReturnValue(call("C_GetSlotList", &CK_FUNCTION_LIST::C_GetSlotList, CK_FALSE, nullptr, &count));
    std::vector<CK_SLOT_ID> slots(count);
    if (count > 0) {
        checkReturnValue(call("C_GetSlotList", &CK_FUNCTION_LIST::C_GetSlotList, CK_FALSE, slots.data(), &count));
        // The second call may report fewer slots, for example a reader unplugged in between: 3
        // then 2 keeps 2.
        slots.resize(std::min<std::size_t>(count, slots.size()));
    }

    // Cleared only after both list calls passed, so a thrown error leaves the previous list in
    // place.
    readers_.clear();
    for (const CK_SLOT_ID slot : slots) {
        CK_SLOT_INFO slotInfo{};
        // Its return value is not checked; on failure slotInfo stays zeroed and trims to an empty
        // description.
        call("C_GetSlotInfo", &CK_FUNCTION_LIST::C_GetSlotInfo, slot, &slotInfo);
        CK_TOKEN_INFO tokenInfo{};
        // Any failure here, such as an empty reader, leaves the slot out of readers_, so the list
        // holds only slots with a readable token.
        if (call("C_GetTokenInfo", &CK_FUNCTION_LIST::C_GetTokenInfo, slot, &tokenInfo) != CKR_OK) {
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
    // The list is reused once filled, so a reader plugged in later is seen only after loadReaders
    // runs again.
    if (readers_.empty())
        loadReaders();
    std::vector<CK_SLOT_ID> slots;
    for (const auto& reader : readers_) {
        // A case-sensitive substring match: filter "CPS" matches description "Lecteur CPS 1"; an
        // empty filter matches every reader.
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
    // Without a CPS card in the named reader, a "PSS" reader is tried.
    if (slots.empty())
        slots = findSlots("PSS");
    if (slots.empty())
        throw Exception("Ressource lecteur inexistante ou innacessible.", 0);
    // The first slot in the library's own slot order is taken.
    const CK_SLOT_ID chosen = slots.front();
    const ReaderResource* resource = resourceOf(chosen);
    logger::info("Lecteur selectionné : ({}) {}", chosen, resource ? resource->description : std::string());
    return chosen;
}

void Session::openSession(CK_SLOT_ID slot, std::string_view cpsReader)
{
    logger::info("Ouverture de connexion cryptolib...");
    // Reopening ends the previous session first, which also drops its login and its signing
    // mechanism.
    if (handle_ != 0)
        closeSession();
    // 0 means "choose"; a token in slot 0 can still be reached through chooseSlot.
    if (slot == 0)
        slot = chooseSlot(cpsReader);

    CK_SESSION_HANDLE opened = 0;
    const auto open = [&] {
        return call("C_OpenSession", &CK_FUNCTION_LIST::C_OpenSession, slot, CKF_SERIAL_SESSION,
                    static_cast<CK_VOID_PTR>(kApplication), nullptr, &opened);
    };
    CK_RV rv = open();
    // A token reported missing is asked once more before failing; the exception carries the whole
    // rv, not its low bits.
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
    // C_CloseSession's result is ignored: the fields below are reset whatever it answers.
    if (handle_ != 0 && library_.ready())
        library_.call("C_CloseSession", &CK_FUNCTION_LIST::C_CloseSession, handle_);
    handle_ = 0;
    slot_ = 0;
    state_ = 0;
    // The mechanism is chosen per PKCS#11 session, so it is forgotten with the handle.
    mechanism_.reset();
}

void Session::login(const CpsCode& code)
{
    if (handle_ == 0)
        throw Exception("Connexion cryptolib impossible : session cryptolib non initialisé.", -1);
    // Exactly four digits are copied, and their length is passed explicitly, without a terminator.
    if (!code.valid() || code.digits().size() != 4)
        throw Exception("Connexion cryptolib impossible : code porteur entré non valide.", -1);

    std::array<CK_UTF8CHAR, 4> pin{};
    std::copy_n(code.digits().begin(), pin.size(), pin.begin());
    const CK_RV rv = call("C_Login", &CK_FUNCTION_LIST::C_Login, handle_, CKU_USER, pin.data(),
                          static_cast<CK_ULONG>(pin.size()));
    // The copy of the code does not outlive the call.
    utils::wipe(pin.data(), pin.size());

    // A token already logged in by another session of the process counts as success here.
    if (rv == CKR_OK || rv == CKR_USER_ALREADY_LOGGED_IN) {
        state_ |= kLoggedIn;
        return;
    }
    // checkReturnValue throws on any nonzero low bits, so this return is reached only when they
    // are all zero.
    if (!isPinError(rv)) {
        checkReturnValue(rv);
        return;
    }
    CK_TOKEN_INFO token{};
    // The token's flags are read after the refusal, so they count that failed try; a failed read
    // throws its own error instead.
    checkReturnValue(call("C_GetTokenInfo", &CK_FUNCTION_LIST::C_GetTokenInfo, slot_, &token));
    // Example: CKR_PIN_INCORRECT with CKF_USER_PIN_COUNT_LOW set throws "il reste deux essais"
    // with rv as code.
    if (const char* message = pinMessage(token.flags, rv))
        throw Exception(message, static_cast<std::int32_t>(rv));
    // A PIN error without flags falls back to the generic message, such as "Code PIN incorrect.".
    checkReturnValue(rv);
}

void Session::logout()
{
    if (handle_ == 0 || !isLoggedIn())
        return;
    // Not logged in any more (the token may have ended it already) is what was asked.
    call("C_Logout", &CK_FUNCTION_LIST::C_Logout, handle_);
    // The bit is cleared whatever C_Logout returned.
    state_ &= ~kLoggedIn;
}

CK_SESSION_INFO Session::getSessionInfo()
{
    CK_SESSION_INFO info{};
    checkReturnValue(call("C_GetSessionInfo", &CK_FUNCTION_LIST::C_GetSessionInfo, handle_, &info));
    // Keeps kLoggedIn in step with the token; it only clears the bit, never sets it.
    noteSessionState(info.state);
    return info;
}

void Session::noteSessionState(CK_STATE state)
{
    if (state == CKS_RO_PUBLIC_SESSION || state == CKS_RW_PUBLIC_SESSION)
        state_ &= ~kLoggedIn;
}

CK_TOKEN_INFO Session::tokenInfo(CK_SLOT_ID slot)
{
    CK_TOKEN_INFO info{};
    // Needs no open session: any slot id is asked directly.
    checkReturnValue(call("C_GetTokenInfo", &CK_FUNCTION_LIST::C_GetTokenInfo, slot, &info));
    return info;
}

} // namespace crypto
