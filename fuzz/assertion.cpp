// Command 10's host elements merged into the plug-in's own assertion (first byte even), or command 14's
// template (first byte odd), built, signed over the exclusive canonical form and written out. The
// certificate is a fixed one and the signature a constant: no card is involved.
#include "fuzz/target.h"

#include "assertion/generator.h"
#include "assertion/host_elements.h"
#include "sslpp/src/x509_certificate.h"

#include <stdexcept>

namespace {

// A fixed certificate and a constant signature.
assertion::Signer fixedSigner()
{
    static const assertion::Bytes der =
        sslpp::Certificate::fromPem(fuzz::sourceFile("tests/data/cps_signature_certificate.pem")).der();
    return {[] { return der; }, [](std::span<const unsigned char>) { return assertion::Bytes{'s', 'i', 'g'}; }};
}

} // namespace

KAVO_FUZZ_TARGET("assertion")(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::string text(fuzz::text(data + 1, size - 1));
    assertion::Generator generator(fixedSigner());
    try {
        if (data[0] & 1) {
            assertion::Generator::checkTemplate(text);
            generator.build(text);
        } else {
            generator.build("");
            assertion::mergeHostElements(generator.document().document_element(), text);
        }
        generator.sign();
        (void)generator.serialize();
    } catch (const std::exception&) {
        // A template without an element to sign: answered as the command's error.
    }
    return 0;
}
