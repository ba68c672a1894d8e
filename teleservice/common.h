#pragma once
// The SOAP 1.2 envelope common to every teleservice request: the insurance context (ContexteBAM), the
// WS-Addressing headers, the software context (ContexteLPS) and the WS-Security header with the
// professional's signed CPS assertion and, on request, the patient's Vitale assertion. Each service
// brings its body and its namespace declarations, and may change a context or the assertion.
//
// An object serves one command: created by the factory, given the input, asked for its envelope.

#include "assertion/cps_assertion.h"
#include "teleservice/collaborators.h"
#include "utils/json/json.h"

#include <pugixml.hpp>

#include <string>

namespace teleservice {

class Common {
public:
    virtual ~Common() = default;
    Common(const Common&) = delete;
    Common& operator=(const Common&) = delete;

    // The whole request as UTF-8 text, built again from scratch on every call: the same time stamp, new
    // identifiers and assertions. An input value the request cannot carry fails with PluginException
    // naming the member by its whole path.
    virtual std::string buildEnvelope();
    // Appends the service's request element to soap:Body.
    virtual void buildBody(pugi::xml_node body) = 0;
    // The full insurance context: identifier, time, issuer, coverage, insured person and beneficiary.
    virtual void buildContexteBAM(pugi::xml_node contexte);
    virtual void buildContexteLPS(pugi::xml_node contexte);
    // The six declarations every request but AAT4's starts with.
    virtual void declareNamespaces(pugi::xml_node envelope);
    // The text of oas:Security: the CPS assertion, then the Vitale assertion when it is included.
    virtual std::string buildSecurity(bool includeVitale, const std::string& issuer, const std::string& serial);
    virtual std::string cpsAssertion();
    // The Vitale assertion, once MICA found the card with this serial number in the Vitale reader;
    // PluginException with MICA's code or the card state otherwise.
    virtual std::string vitaleAssertion(const std::string& issuer, const std::string& serial);

    // A copy of the host's input JSON, read by every later step.
    void setInput(const utils::json::JsonAbstract& json);

protected:
    explicit Common(Collaborators collaborators);

    // The insurance context of AAT4 and ATMP: coverage without insured person or beneficiary.
    void buildShortContexteBAM(pugi::xml_node contexte);
    // The signed CPS assertion from the collaborator, amended before it is signed.
    std::string signedCpsAssertion(const assertion::Amendment& amend);
    utils::json::ConstJsonRef root() const { return input.cref(); }
    std::chrono::system_clock::time_point currentTime() const { return collaborators_.clock(); }

    pugi::xml_document document;
    utils::json::JsonValue input;
    std::string timestamp; // "%FT%TZ" in UTC at the object's creation
    std::string action;    // the WS-Addressing action
    std::string serviceName;
    utils::json::JsonValue omitted; // input paths the insurance context leaves out
    bool withContexteBAM = true;

private:
    std::string buildDocument();
    // The first children shared by both insurance contexts; answers ctxbam:COUVERTURE.
    pugi::xml_node appendContexteBAMStart(pugi::xml_node contexte);
    void appendSecurity(pugi::xml_node header, const std::string& security);
    std::string newIdentifier() const;
    std::string serialized() const;

    Collaborators collaborators_;
};

} // namespace teleservice
