#pragma once
// What the teleservice tests hand a request: the input files of tests/data/teleservice, a fixed clock,
// numbered identifiers, and assertion sources that need no card or sign on the fake one.

#include "teleservice/collaborators.h"
#include "tests/unit/fake_pkcs11.h"
#include "utils/json/json.h"

#include <chrono>
#include <memory>
#include <string>

namespace testing_support {

// 2026-01-31T08:05:09.250Z: the request's time stamp keeps the whole second.
std::chrono::system_clock::time_point fixedRequestTime();

// tests/data/teleservice/NAME.json.
utils::json::JsonValue teleserviceInput(const std::string& name);

// "00000000-0000-4000-8000-00000000000N", N counting from 1 across the source's copies.
std::function<std::string()> numberedUuids();

// A short unsigned assertion, amended as the request asks: enough for everything but the signature.
void plainAssertion(pugi::xml_node parent, const assertion::Amendment& amend);

// The fixed clock and numbered identifiers in the process's seams (which the request and the assertions
// read), and the given assertion source.
teleservice::Collaborators fixedCollaborators(teleservice::AssertionSource cpsAssertion = plainAssertion);

// The professional's assertion signed on the fake card (tests/unit/fake_pkcs11.h): the same bytes on
// every run, the fake's signature included. It is not checked against the certificate: the fake's
// signature bytes are not a signature of the certificate's key.
class FakeCardAssertions {
public:
    FakeCardAssertions();
    void operator()(pugi::xml_node parent, const assertion::Amendment& amend);

private:
    FakeCard card_;
    std::shared_ptr<crypto::Session> session_;
};

} // namespace testing_support
