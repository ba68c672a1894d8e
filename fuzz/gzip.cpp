// An answer's header and compressed body: the header up to the first empty line, the body after it,
// inflated as the header's coding says (gzip or deflate).
#include "fuzz/target.h"

#include "transport/gzip.h"
#include "transport/limits.h"

KAVO_FUZZ_TARGET("gzip")(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input = fuzz::text(data, size);
    const std::size_t end = input.find("\r\n\r\n");
    const std::string_view header = end == std::string_view::npos ? std::string_view() : input.substr(0, end);
    const std::string_view body = end == std::string_view::npos ? input : input.substr(end + 4);
    try {
        if (transport::contentCoding(header) == transport::ContentCoding::deflate)
            (void)transport::inflateDeflate(body, transport::Limits().inflatedBytes);
        else
            (void)transport::inflateGzip(body, transport::Limits().inflatedBytes);
    } catch (const transport::InflateError&) {
        // The body is kept as it came, with a warning; a stream cut short is refused.
    } catch (const transport::InflateLimitError&) {
        // Refused as too large.
    }
    return 0;
}
