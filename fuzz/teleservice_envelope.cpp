// A teleservice input as the host writes it: the service it names builds its whole envelope, with a fixed
// clock, counted identifiers and an unsigned assertion in place of the card's.
#include "fuzz/target.h"

#include "core/process.h"
#include "teleservice/request.h"

#include <json/reader.h>
#include <pugixml.hpp>

#include <fmt/format.h>

#include <memory>
#include <stdexcept>

namespace {

void unsignedAssertion(pugi::xml_node parent, const assertion::Amendment& amend)
{
    pugi::xml_node root = parent.append_child("Assertion");
    root.append_attribute("xmlns").set_value("urn:oasis:names:tc:SAML:2.0:assertion");
    root.append_attribute("ID").set_value("_assertion");
    root.append_child("Issuer").text().set("C=FR+CN=FUZZ");
    if (amend)
        amend(root);
}

// The clock and identifiers are the process's seams.
teleservice::Collaborators fixedCollaborators()
{
    auto counter = std::make_shared<int>(0);
    core::process().seams.clock = [] {
        return std::chrono::system_clock::time_point(std::chrono::seconds(1769846709));
    };
    core::process().seams.uuid = [counter] { return fmt::format("00000000-0000-4000-8000-{:012}", ++*counter); };
    return {unsignedAssertion};
}

} // namespace

KAVO_FUZZ_TARGET("teleservice_envelope")(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text = fuzz::text(data, size);
    Json::Value value;
    std::string errors;
    const std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
    reader->parse(text.data(), text.data() + text.size(), &value, &errors);
    try {
        (void)teleservice::buildRequest(utils::json::JsonValue(std::move(value)), fixedCollaborators());
    } catch (const std::exception&) {
        // Refused inputs are answered as errors by the exception frame.
    }
    return 0;
}
