// Host texts: the UTF-16 units of a text parameter, converted to UTF-8 and read as JSON the way every
// command reads its JSON parameter, then written back as an answer would be.
#include "fuzz/target.h"

#include "core/host.h"
#include "utils/encoding.h"

#include <json/writer.h>

#include <string>

KAVO_FUZZ_TARGET("host_json")(const std::uint8_t* data, std::size_t size)
{
    std::u16string units(size / 2, u'\0');
    for (std::size_t i = 0; i < units.size(); ++i)
        units[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));

    host::TextValue text{static_cast<std::int32_t>(units.size()), units.data(), 0, 0};
    void* parameters[] = {&text};
    const PaParams params{parameters, nullptr, nullptr, 1};
    const utils::json::JsonValue value = host::readJson(params, 1);
    const std::string written = Json::writeString(Json::StreamWriterBuilder(), *value.get());
    (void)utils::utf8ToUtf16(written);
    (void)utils::utf8ToUtf16(host::readTextUtf8(params, 1));
    return 0;
}
