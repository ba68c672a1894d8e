#pragma once
// A teleservice as data: one row of the constant table of teleservice/services.cpp. What every request
// shares (the envelope, its contexts, the security header) is built from the row by teleservice/envelope;
// what a service does differently is its body function and, for a few, its amendment and its answer.

#include "utils/json/json.h"

#include <pugixml.hpp>

#include <chrono>
#include <span>
#include <string>
#include <string_view>

namespace teleservice {

// Which insurance context (ctxbam:ContexteBAM) the header carries.
enum class ContextForm {
    None,                       // AAT1 to AAT3: no insurance context at all
    Full,                       // coverage, insured person and beneficiary
    FullWithoutCertificateDate, // the same, without the certification date of the beneficiary's number
    CoverageOnly,               // AAT4 and ATMP: coverage without insured person or beneficiary
};

// One "xmlns:" declaration of soap:Envelope.
struct Namespace {
    const char* prefix;
    const char* uri;
};

// What a body reads: the host's input, the request's time stamp ("%FT%TZ", fixed when the envelope was
// made) and the time of this build.
struct BodyInput {
    utils::json::ConstJsonRef root;
    const std::string& timestamp;
    std::chrono::system_clock::time_point now;
};

// Appends the service's request element to soap:Body.
using BodyBuilder = void (*)(pugi::xml_node body, const BodyInput& input);
// Changes the professional's assertion (its root element) before it is signed.
using AssertionAmendment = void (*)(pugi::xml_node assertion);
// What command 5 answers for the insurer's reply; the reply is not needed afterwards.
using AnswerConverter = std::string (*)(std::string& reply);

struct Service {
    // "Extras" / "Kavo", compared byte for byte; also the service's name in the log and its dump folder.
    std::string_view type;
    const char* action; // the WS-Addressing action
    ContextForm context;
    std::span<const Namespace> leadingNamespaces; // declared first: the six common ones but for AAT4
    std::span<const Namespace> ownNamespaces;     // then the service's
    BodyBuilder body;
    AssertionAmendment amendAssertion; // none for all but ATMP
    AnswerConverter convertAnswer;
};

// Every row, in the table's order: the tests, the local insurer's list and README's follow from them.
std::span<const Service> services();

// The row of that type text, none when no service has it.
const Service* findService(std::string_view type);
// The row of that WS-Addressing action, none when no service has it.
const Service* findServiceByAction(std::string_view action);

} // namespace teleservice
