#include "transport/trace.h"

#include "log/logger.h"
#include "utils/secret.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace transport {

namespace {

// Where `word` starts in `text` from `from`, without regard to case; npos when it does not.
std::size_t findIgnoringCase(std::string_view text, std::string_view word, std::size_t from)
{
    const auto found = std::search(text.begin() + static_cast<std::ptrdiff_t>(from), text.end(), word.begin(),
                                   word.end(), [](char a, char b) {
                                       return std::tolower(static_cast<unsigned char>(a)) ==
                                              std::tolower(static_cast<unsigned char>(b));
                                   });
    return found == text.end() ? std::string_view::npos : static_cast<std::size_t>(found - text.begin());
}

// Masks what follows each `marker` up to the end of its line (or of a bracketed HTTP/2 header, or of a
// quoted name).
void maskAfter(std::string& text, std::string_view marker, std::string_view ends)
{
    for (std::size_t at = findIgnoringCase(text, marker, 0); at != std::string::npos;
         at = findIgnoringCase(text, marker, at + marker.size())) {
        std::size_t start = at + marker.size();
        while (start < text.size() && text[start] == ' ')
            ++start;
        const std::size_t end = std::min(text.find_first_of(ends, start), text.size());
        if (end > start)
            text.replace(start, end - start, utils::kMaskedSecret);
    }
}

} // namespace

void TraceMask::add(const std::string& secret)
{
    if (!secret.empty())
        secrets_.push_back(secret);
}

std::string TraceMask::masked(std::string_view text) const
{
    std::string result(text);
    for (const std::string& secret : secrets_)
        for (auto at = result.find(secret); at != std::string::npos;
             at = result.find(secret, at + std::string_view(utils::kMaskedSecret).size()))
            result.replace(at, secret.size(), utils::kMaskedSecret);
    maskAfter(result, "authorization:", "\r\n]");
    // libcurl's "Proxy auth using Basic with user 'NAME'" and its like.
    maskAfter(result, "with user '", "'");
    return result;
}

std::string_view tracePrefix(curl_infotype kind)
{
    static constexpr std::array<std::string_view, 7> kPrefixes = {
        "(CURL INFO) ",     "(CURL IN HEADER) ",   "(CURL OUT HEADER) ",  "(CURL IN DATA) ",
        "(CURL OUT DATA) ", "(CURL IN SSL DATA) ", "(CURL OUT SSL DATA) "};
    const auto index = static_cast<std::size_t>(kind);
    return index < kPrefixes.size() ? kPrefixes[index] : "(CURL) ";
}

int traceExchange(CURL*, curl_infotype kind, char* data, std::size_t size, void* mask)
{
    try {
        if (!logger::debugEnabled())
            return 0;
        if (kind == CURLINFO_DATA_IN) {
            logger::debug("{}{} octets", tracePrefix(kind), size);
            return 0;
        }
        const std::string_view text(data, size);
        if (mask)
            logger::debug("{}{}", tracePrefix(kind), static_cast<const TraceMask*>(mask)->masked(text));
        else
            logger::debug("{}{}", tracePrefix(kind), text);
    } catch (...) {
        // The trace is not worth failing the transfer for.
    }
    return 0;
}

} // namespace transport
