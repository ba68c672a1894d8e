// The text of a scanned GS1 code.
#include "fuzz/target.h"

#include "gs1/parser.h"

#include <stdexcept>

KAVO_FUZZ_TARGET("gs1")(const std::uint8_t* data, std::size_t size)
{
    gs1::GS1Parser parser;
    try {
        (void)parser.parse(fuzz::text(data, size));
    } catch (const std::exception&) {
        // A date that is no number: the caller answers the error.
    }
    return 0;
}
