// The insurer's HRI answer, as bytes off the wire, converted to the host's JSON.
#include "fuzz/target.h"

#include "teleservice/hri_converter.h"

#include <stdexcept>

KAVO_FUZZ_TARGET("hri_answer")(const std::uint8_t* data, std::size_t size)
{
    pugi::xml_document document;
    document.load_buffer(data, size);
    try {
        (void)teleservice::HRIConverter().convert(document);
    } catch (const std::exception&) {
        // A fault or a missing element: answered as an error.
    }
    return 0;
}
