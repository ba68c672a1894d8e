/*
 * Builds what the teleservice tests feed a request: the parsed JSON input files, a fixed clock and
 * a counting identifier source placed in the process's seams, and the assertion sources.
 * fixedCollaborators writes into the global seams, so it must run before the envelope is built,
 * and the seams stay in place until the process is reset. FakeCardAssertions logs into the fake
 * card once, when it is constructed. Each later call builds an assertion, amends it, signs it and
 * copies it under the given parent.
 */
#include "tests/unit/teleservice_inputs.h"

#include "assertion/generator.h"
#include "core/process.h"
#include "crypto/cps_code.h"
#include "tests/support/expected_file.h"
#include "tests/support/temp_dir.h"

#include <json/reader.h>

#include <fmt/format.h>

#include <sstream>
#include <stdexcept>

namespace testing_support {

using namespace std::chrono;

system_clock::time_point fixedRequestTime() { return sys_days{year{2026} / January / 31} + 8h + 5min + 9s + 250ms; }

utils::json::JsonValue teleserviceInput(const std::string& name)
{
    Json::Value value;
    std::istringstream in(readFile(testDataPath("teleservice/" + name + ".json")));
    std::string errors;
    // A data file that does not parse throws, naming the file with the reader's errors, so the
    // test fails with its cause rather than on an empty input.
    if (!Json::parseFromStream(Json::CharReaderBuilder(), in, &value, &errors))
        throw std::runtime_error(name + ".json: " + errors);
    return utils::json::JsonValue(std::move(value));
}

std::function<std::string()> numberedUuids()
{
    auto counter = std::make_shared<int>(0);
    // The count lives behind a shared pointer, so it outlives this call. {:012} pads it to twelve
    // digits: the third call gives 00000000-0000-4000-8000-000000000003.
    return [counter] { return fmt::format("00000000-0000-4000-8000-{:012}", ++*counter); };
}

void plainAssertion(pugi::xml_node parent, const assertion::Amendment& amend)
{
    pugi::xml_node root = parent.append_child("Assertion");
    root.append_attribute("xmlns").set_value("urn:oasis:names:tc:SAML:2.0:assertion");
    root.append_attribute("ID").set_value("_assertion");
    root.append_child("Issuer").text().set("C=FR+CN=TEST");
    // An empty amendment leaves the three-element assertion as built.
    if (amend)
        amend(root);
}

teleservice::Collaborators fixedCollaborators(teleservice::AssertionSource cpsAssertion)
{
    core::process().seams.clock = fixedRequestTime;
    core::process().seams.uuid = numberedUuids();
    return {std::move(cpsAssertion)};
}

FakeCardAssertions::FakeCardAssertions() : session_(std::make_shared<crypto::Session>(card_.library()))
{
    crypto::CpsCode code{[] { return std::int64_t{1}; }};
    code.store(card_.pin);
    session_->openSession(0);
    session_->login(code);
}

void FakeCardAssertions::operator()(pugi::xml_node parent, const assertion::Amendment& amend)
{
    // The amendment is applied before signing, so the signature covers it. The signed element is
    // then copied out, because the generator's document ends with this call.
    assertion::Generator generator(assertion::cardSigner(session_));
    generator.build("");
    if (amend)
        amend(generator.document().document_element());
    generator.sign();
    parent.append_copy(generator.document().document_element());
}

} // namespace testing_support
