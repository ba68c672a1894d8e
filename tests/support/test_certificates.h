#pragma once
// Certificates made with the openssl command-line tool for the tests (tests/scripts/make-test-certificates).

#include <filesystem>

namespace testing_support {

struct TestCertificates {
    std::filesystem::path folder;
    std::filesystem::path ca;          // PEM, issuer of all the others: C=FR, O=Kavo Test, CN=Kavo Test CA
    std::filesystem::path holder;      // PEM, card type CPS, specialty SM26, RSA key holderKey
    std::filesystem::path holderDer;
    std::filesystem::path holderKey;
    std::filesystem::path plain;       // PEM, subject C=FR, CN=X, no health extensions, key holderKey
    std::filesystem::path plainDer;
    std::filesystem::path cpa;         // PEM, card type CPA, specialty extension shorter than four bytes
    std::filesystem::path several;     // PEM file: holder then plain
};

// Made once per test process, in a temporary folder removed at exit.
const TestCertificates& testCertificates();

} // namespace testing_support
