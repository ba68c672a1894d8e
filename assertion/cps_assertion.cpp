#include "assertion/cps_assertion.h"

#include "assertion/generator.h"
#include "assertion/host_elements.h"
#include "assertion/signature_check.h"
#include "crypto/card_access.h"

namespace assertion {

namespace {

// Without the guard the session may never have been opened (start-up only loads the card library), or
// was dropped since; the card's key is only visible once the card holder is logged in.
std::shared_ptr<crypto::Session> openedSession()
{
    return crypto::card().readySession(crypto::CardAccess::Login::withValidCode);
}

void signAndCheck(Generator& generator)
{
    generator.sign();
    checkOwnSignature(generator);
}

std::string signedAssertion(Generator& generator)
{
    signAndCheck(generator);
    return generator.serialize();
}

} // namespace

std::string signedOwnAssertion(const std::string& hostElements)
{
    Generator generator(cardSigner(openedSession()));
    generator.build("");
    mergeHostElements(generator.document().document_element(), hostElements);
    return signedAssertion(generator);
}

std::string signedTemplateAssertion(const std::string& templateText)
{
    Generator::checkTemplate(templateText);
    Generator generator(cardSigner(openedSession()));
    generator.build(templateText);
    return signedAssertion(generator);
}

void appendSignedRequestAssertion(pugi::xml_node parent, const Amendment& amend)
{
    Generator generator(cardSigner(openedSession()));
    generator.build("");
    if (amend)
        amend(generator.document().document_element());
    signAndCheck(generator);
    parent.append_copy(generator.document().document_element());
}

} // namespace assertion
