#include "transport/body_excerpt.h"

#include <fmt/format.h>

namespace transport {

namespace {

bool continuationByte(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

} // namespace

std::string bodyExcerpt(std::string_view body, std::size_t limit)
{
    if (body.size() <= limit)
        return std::string(body);
    std::size_t cut = limit;
    // A UTF-8 character has at most three continuation bytes: never step back further over binary data.
    for (int step = 0; step < 3 && cut > 0 && continuationByte(body[cut]); ++step)
        --cut;
    return fmt::format("{}\n[... {} octets de plus non écrits, sur {}]", body.substr(0, cut), body.size() - cut,
                       body.size());
}

} // namespace transport
