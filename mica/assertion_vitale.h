#pragma once
// The unsigned SAML 2.0 assertion naming the patient's Vitale card, written as one line of XML into a
// caller's buffer. The buffer's size is respected: a text that would not fit fails with
// kAssertionTooLong and leaves the buffer holding the empty text.

#include <chrono>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace mica {

// The attribute could not be allocated.
inline constexpr std::uint16_t kAllocationFailure = 40974;
// The assertion does not fit the caller's buffer.
inline constexpr std::uint16_t kAssertionTooLong = 65534;

// The NameID: exactly 12 characters, left-padded with 0 or reduced to the last 12.
std::string normaliseNameId(std::string_view serial);

// "_" and a random GUID in lower-case hexadecimal groups 8-4-4-4-12; empty when no GUID could be made.
std::string genereUUID();

struct AssertionPieces {
    std::string issuer; // inserted as it is
    std::string id;
    std::string issueInstant;
    std::string serial; // the serial number MICA reported
};

// Reads the MICA version text into a buffer of kVersionBufferSize bytes and answers MICA's code.
using VersionReader = std::function<std::uint16_t(char* version)>;

// Writes the assertion into `output` and answers 0, or a failure code: MICA's version code (the text is
// then left without its end tags), kAllocationFailure or kAssertionTooLong.
std::uint16_t buildAssertionVitale(const AssertionPieces& pieces, std::span<char> output,
                                   const VersionReader& readVersion);

// Builds the assertion about the card in the Vitale reader `resource`, with a fresh identifier and the
// current time, into `output`; answers like buildAssertionVitale.
std::uint16_t createAssertionVitale(const std::string& resource, const std::string& issuer, std::span<char> output);

} // namespace mica
