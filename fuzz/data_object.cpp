// A data object read from the card: the first four bytes name the inner tags converted as "int", "hex",
// "bcd" and "prenoms", the rest is the object.
#include "fuzz/target.h"

#include "crypto/data_object_decoder.h"

#include <fmt/format.h>

KAVO_FUZZ_TARGET("data_object")(const std::uint8_t* data, std::size_t size)
{
    if (size < 4)
        return 0;
    Json::Value format(Json::objectValue);
    const char* const kinds[] = {"int", "hex", "bcd", "prenoms"};
    for (int i = 0; i < 4; ++i)
        format[fmt::format("{:02x}", data[i])] = kinds[i];
    (void)crypto::decodeDataObject(std::span(data + 4, size - 4), format);
    return 0;
}
