// The CPS card, read from its token information and public objects only: the card is never logged into.

#include "core/seams.h"
#include "crypto/exception.h"
#include "crypto/session.h"
#include "sslpp/src/x509_certificate.h"
#include "tools/doctor/checks.h"
#include "tools/doctor/days.h"
#include "utils/printable.h"

#include <fmt/format.h>

namespace doctor {

namespace {

using namespace crypto::pkcs11;

// Names the PKCS#11 user-PIN flags set on the token, in a fixed order. The result is an empty
// array when none are set.
Json::Value pinFlags(CK_FLAGS flags)
{
    Json::Value names(Json::arrayValue);
    if (flags & CKF_USER_PIN_COUNT_LOW)
        names.append("count low");
    if (flags & CKF_USER_PIN_FINAL_TRY)
        names.append("final try");
    if (flags & CKF_USER_PIN_LOCKED)
        names.append("locked");
    return names;
}

} // namespace

// Needs the card library that an earlier check loaded into context.card. It records every reader
// with its token label, then uses the first slot findSlots returns, reading only the token
// information, never logging in.
CheckResult checkCard(Context& context)
{
    if (!context.card)
        return result(Status::fail, "Carte non vérifiée : la bibliothèque de la carte CPS n'est pas chargée.");
    Json::Value details;
    try {
        // The readers are loaded first, so the list below and findSlots reflect the current state.
        context.card->loadReaders();
        Json::Value slots(Json::arrayValue);
        for (const auto& reader : context.card->readers()) {
            Json::Value slot;
            slot["reader"] = reader.description;
            slot["token"] = reader.tokenLabel;
            slots.append(slot);
        }
        details["slots"] = slots;
        const auto found = context.card->findSlots("");
        if (found.empty())
            return result(Status::fail, "Aucune carte CPS n'est présente : insérez la carte CPS dans le lecteur.",
                          details);
        const CK_TOKEN_INFO token = context.card->tokenInfo(found.front());
        // The slot is stored before the PIN flags are judged, so checkCertificate still runs when
        // the card is locked or low on tries.
        context.cpsSlot = found.front();
        // The PKCS#11 label is a fixed-width, padded field and not NUL-terminated, hence the
        // explicit size.
        const std::string label = utils::trimmedField(token.label, sizeof token.label);
        details["label"] = label;
        details["pin_flags"] = pinFlags(token.flags);
        // The flags are tested from worst to mildest (locked, final try, count low), so the worst
        // state decides the message.
        if (token.flags & CKF_USER_PIN_LOCKED)
            return result(Status::fail,
                          fmt::format("La carte CPS {} est bloquée : débloquez-la avec son code de déblocage ou "
                                      "demandez une nouvelle carte.",
                                      label),
                          details);
        if (token.flags & CKF_USER_PIN_FINAL_TRY)
            return result(Status::warn,
                          fmt::format("Carte CPS {} : il ne reste qu'un essai du code porteur ; vérifiez le code avant "
                                      "de le saisir.",
                                      label),
                          details);
        if (token.flags & CKF_USER_PIN_COUNT_LOW)
            return result(
                Status::warn,
                fmt::format("Carte CPS {} : un code porteur faux a déjà été saisi ; vérifiez le code avant de "
                            "le saisir.",
                            label),
                details);
        return result(Status::ok, fmt::format("La carte CPS {} est présente.", label), details);
    } catch (const crypto::Exception& e) {
        details["error"] = e.message();
        details["code"] = e.code();
        return result(
            Status::fail,
            fmt::format("La carte CPS ne se lit pas ({}) : retirez-la, réinsérez-la et réessayez.", e.message()),
            details);
    }
}

CheckResult checkCertificate(Context& context)
{
    // Both the loaded library and the slot chosen by checkCard are required.
    if (!context.card || !context.cpsSlot)
        return result(Status::fail, "Certificat non vérifié : aucune carte CPS n'est lisible.");
    Json::Value details;
    crypto::Bytes der;
    try {
        context.card->openSession(*context.cpsSlot);
        der = context.card->getCertificate(crypto::CertificateKind::Signature);
        context.card->closeSession();
    } catch (const crypto::Exception& e) {
        details["error"] = e.message();
        return result(
            Status::fail,
            fmt::format("Le certificat de la carte CPS ne se lit pas ({}) : réinsérez la carte.", e.message()),
            details);
    }
    // An empty read means the card has no signature certificate, which is reported differently
    // from a read error.
    if (der.empty())
        return result(Status::fail,
                      "La carte CPS n'a pas de certificat de signature lisible : demandez une nouvelle carte.",
                      details);
    sslpp::Certificate certificate;
    try {
        // fromDer throws std::runtime_error on undecodable bytes; catching std::exception also
        // covers other failures.
        certificate = sslpp::Certificate::fromDer(der);
    } catch (const std::exception& e) {
        details["error"] = e.what();
        return result(Status::fail,
                      "Le certificat de signature de la carte CPS est illisible : demandez une nouvelle carte.",
                      details);
    }
    const std::string subject = certificate.subjectName().oneLine();
    details["subject"] = subject;
    details["not_before"] = certificate.notBefore().text();
    details["not_after"] = certificate.notAfter().text();
    // The validity dates and their wording are left to validityResult, measured against
    // core::now().
    return validityResult(certificate, core::now(), details,
                          {"Le certificat de signature de la carte CPS", "demandez le renouvellement de la carte CPS"});
}

} // namespace doctor
