// The nine teleservices, one row each. A tenth is one more row here, its body function in
// teleservice/bodies.h and its test files (ServiceTable in tests/unit names what is missing).

#include "teleservice/service.h"

#include "teleservice/answer_converters.h"
#include "teleservice/bodies.h"
#include "teleservice/namespaces.h"

#include <array>

namespace teleservice {

namespace {

// The six declarations every request but AAT4's starts with.
constexpr Namespace kCommon[] = {{"soap", ns::kSoapEnvelope},  {"add", ns::kAddressing},
                                 {"oas", ns::kSecext},         {"saml", ns::kSamlAssertion},
                                 {"ctxlps", ns::kContexteLps}, {"ctxbam", ns::kContexteBam}};
// AAT4's own order of the same, with the SAML namespace as "urn2".
constexpr Namespace kAat4Leading[] = {{"soap", ns::kSoapEnvelope},  {"ctxbam", ns::kContexteBam},
                                      {"ctxlps", ns::kContexteLps}, {"add", ns::kAddressing},
                                      {"oas", ns::kSecext},         {"urn2", ns::kSamlAssertion}};
// Body declarations shared by all four AAT rows, AAT4 included; they follow whichever leading set
// the row names.
constexpr Namespace kAat[] = {
    {"xd", ns::kXmlDsig}, {"xe", ns::kXmlEncryption}, {"cer", ns::kCertificatMedical}, {"urn3", ns::kAvisArretTravail}};
// The urn3 to urn5 prefixes are bound to other URIs in other rows, so a prefix has meaning only
// within its own row.
constexpr Namespace kAld[] = {{"urn3", ns::kRequeteAld},   {"urn4", ns::kPartenaireSante},
                              {"urn5", ns::kBeneficiaire}, {"xd", ns::kXmlDsig},
                              {"xe", ns::kXmlEncryption},  {"aff", ns::kAffectionLongueDuree}};
// ATMP binds the SAML namespace again as "urn2", beside "saml" from kCommon, so both prefixes
// resolve to the same URI in its envelope.
constexpr Namespace kAtmp[] = {{"urn2", ns::kSamlAssertion},         {"xd", ns::kXmlDsig},
                               {"xe", ns::kXmlEncryption},           {"urn3", ns::kServiceAtmp},
                               {"urn4", ns::kCertificatMedicalAtmp}, {"urn5", ns::kDomaineCertificatAtmp}};
// DMT's own declarations: the card system's CPS and Vitale data, then the inter-scheme declaration
// namespace.
constexpr Namespace kDmt[] = {
    {"cps", ns::kDonneesCps}, {"vit", ns::kDonneesVitale}, {"dec", ns::kDeclarationMedecinTraitant}};
// HRI binds the SOAP envelope URI a second time as "env", and its Vitale prefix is "vitale" rather
// than DMT's "vit".
constexpr Namespace kHri[] = {{"xsi", ns::kSchemaInstance},   {"hr", ns::kHistoriqueHr5},
                              {"curmed", ns::kRequeteExp00},  {"cps", ns::kDonneesCps},
                              {"vitale", ns::kDonneesVitale}, {"env", ns::kSoapEnvelope}};
// IMT lists urn3 before urn2; declarations are written in array order, not prefix order.
constexpr Namespace kImt[] = {{"urn3", ns::kBeneficiaire}, {"urn2", ns::kRequeteMedecinTraitant}};

using enum ContextForm;

// Row order is the order services() yields. Both lookups return the first match, so a repeated
// type or action would hide the later row. Only ATMP has an amendment, and only HRI converts the
// answer; the other rows pass the reply on as received.
constexpr std::array<Service, 9> kServices = {{
    // type, action, context, leading and own namespaces, body, amendment, answer
    {"DMT", "urn:MT:2.1.0:TeledeclarerMT", Full, kCommon, kDmt, appendTeledeclarerMT, nullptr, answerAsReceived},
    {"IMT", "urn:MT:3.0.0:LireMT", FullWithoutCertificateDate, kCommon, kImt, appendLireMT, nullptr, answerAsReceived},
    {"ALD", "urn:ald:1.0.0:lister", Full, kCommon, kAld, appendListerAld, nullptr, answerAsReceived},
    {"HRI", "urn:HR:1.1.0:ConsulterHistorique", Full, kCommon, kHri, appendConsulterHistorique, nullptr,
     answerAsHriJson},
    {"AAT1", "urn:aat:4.1.0:GetVersionsReferentiel", None, kCommon, kAat, appendVersionsReferentielRequest, nullptr,
     answerAsReceived},
    {"AAT2", "urn:aat:4.1.0:GetListeMotifs", None, kCommon, kAat, appendListeMotifsRequest, nullptr, answerAsReceived},
    {"AAT3", "urn:aat:4.1.0:GetDureesIndicatives", None, kCommon, kAat, appendDureesIndicativesRequest, nullptr,
     answerAsReceived},
    {"AAT4", "urn:aat:4.3.0:CreerFluxAAT", CoverageOnly, kAat4Leading, kAat, appendAvisArretTravail, nullptr,
     answerAsReceived},
    {"ATMP", "urn:atmp:1.0.0:creerFluxATMP", CoverageOnly, kCommon, kAtmp, appendCertificatMedicalAtmp,
     addBillingIdentifier, answerAsReceived},
}};

} // namespace

// The span views the static constexpr array, so it stays valid for the whole program.
std::span<const Service> services() { return kServices; }

// A linear search over nine rows with an exact comparison, so "dmt" or "DMT " finds nothing.
const Service* findService(std::string_view type)
{
    for (const Service& service : kServices)
        if (service.type == type)
            return &service;
    return nullptr;
}

// The action is compared byte for byte with the row's C string through string_view equality;
// requestDumpFolder passes the trimmed header text.
const Service* findServiceByAction(std::string_view action)
{
    for (const Service& service : kServices)
        if (action == service.action)
            return &service;
    return nullptr;
}

} // namespace teleservice
