#include "assertion/cps_assertion.h"

#include "assertion/generator_cps.h"
#include "assertion/host_elements.h"
#include "assertion/signature_check.h"
#include "core/reader_assignment.h"
#include "crypto/code_check.h"
#include "crypto/cps_code.h"
#include "crypto/session.h"

namespace assertion {

namespace {

// The session the guard of the signing commands left, or a new one logged in with the stored code.
std::shared_ptr<crypto::Session> guardedSession()
{
    if (auto session = crypto::processSession())
        return session;
    crypto::reestablish(crypto::CpsCode::instance());
    return crypto::processSession();
}

// Without the guard the session may never have been opened (start-up only loads the card library), or
// was dropped since; the card's key is only visible once the card holder is logged in.
std::shared_ptr<crypto::Session> openedSession()
{
    auto session = crypto::Session::getOrCreate();
    if (!session->isOpen())
        session->openSession(0, core::readerAssignment().applied.cps);
    const auto& code = crypto::CpsCode::instance();
    if (!session->isLoggedIn() && code.valid())
        session->login(code);
    return session;
}

std::string signedAssertion(GeneratorCPS& generator)
{
    generator.sign();
    checkOwnSignature(generator);
    return generator.serialize();
}

} // namespace

std::string signedOwnAssertion(const std::string& hostElements)
{
    GeneratorCPS generator;
    generator.setSession(guardedSession());
    generator.build("");
    mergeHostElements(generator.document().document_element(), hostElements);
    return signedAssertion(generator);
}

std::string signedTemplateAssertion(const std::string& templateText)
{
    Generator::checkTemplate(templateText);
    GeneratorCPS generator;
    generator.setSession(openedSession());
    generator.build(templateText);
    return signedAssertion(generator);
}

std::string signedRequestAssertion(const Amendment& amend)
{
    GeneratorCPS generator;
    generator.setSession(openedSession());
    generator.build("");
    if (amend)
        amend(generator.document().document_element());
    return signedAssertion(generator);
}

} // namespace assertion
