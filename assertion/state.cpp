/*
 * Keeps the last decoded card certificate in the process-wide state and returns it while the DER
 * bytes stay identical; different bytes are decoded, base64-encoded and replace the kept entry.
 */
#include "assertion/state.h"

#include "core/process.h"
#include "utils/encoding.h"

#include <algorithm>

namespace assertion {

AssertionState& assertionState() { return core::process().assertion.get(); }

const DecodedCertificate& decodedCertificate(std::span<const std::uint8_t> der)
{
    DecodedCertificate& last = assertionState().lastCertificate;
    if (last.certificate && std::ranges::equal(last.der, der))
        return last;
    DecodedCertificate decoded{{der.begin(), der.end()}, sslpp::Certificate::fromDer(der), utils::encodeBase64(der)};
    last = std::move(decoded);
    return last;
}

} // namespace assertion
