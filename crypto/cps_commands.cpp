// Commands 1, 6 and 7: the CPS code and the state of the card session. Commands 6 and 7 run after the
// dispatcher's guard of the stored code.

#include "core/host.h"
#include "core/plugin_exception.h"
#include "crypto/commands.h"
#include "crypto/card_access.h"
#include "crypto/exception.h"
#include "utils/secret.h"

void LibKavo_SetCodeCPS(PaParams params)
{
    std::string code = host::readTextUtf8(params, 2);
    const utils::WipeOnExit wiped(code);
    crypto::card().code().store(code);
    host::answerText(params, "");
}

void LibKavo_CheckPinEntered(PaParams params)
{
    const auto session = crypto::card().session();
    if (!session)
        throw PluginException("La carte CPS doit être initialisée", 0);
    const auto state = session->getSessionInfo().state;
    if (state == crypto::pkcs11::CKS_RO_PUBLIC_SESSION || state == crypto::pkcs11::CKS_RW_PUBLIC_SESSION)
        throw crypto::Exception("Le code PIN de la CPS doit être saisie", -1);
    host::answerText(params, "0");
}

void LibKavo_CheckCryptoSession(PaParams params)
{
    if (!crypto::card().session())
        throw PluginException("Session cryptographique non initialisée.", 635);
    host::answerText(params, "0");
}
