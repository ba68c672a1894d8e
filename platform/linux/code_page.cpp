/*
 * Converts narrow texts from the locale's code set to UTF-8 with iconv, opening a fresh descriptor
 * on each call. When iconv cannot open that conversion, bytes below 0x80 pass through and every
 * other byte becomes U+FFFD. folderArgument only appends '/' to the path.
 */
#include "platform/code_page.h"

#include <iconv.h>
#include <langinfo.h>

#include <cerrno>

namespace platform {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Owner of one conversion descriptor from the locale's code set to UTF-8.
class Converter {
public:
    Converter() : descriptor_(iconv_open("UTF-8", nl_langinfo(CODESET))) {}
    ~Converter()
    {
        if (valid())
            iconv_close(descriptor_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool valid() const { return descriptor_ != reinterpret_cast<iconv_t>(-1); }

    std::string convert(std::string_view text) const
    {
        std::string out;
        char* in = const_cast<char*>(text.data());
        size_t inLeft = text.size();
        char chunk[256];
        while (inLeft > 0) {
            char* next = chunk;
            size_t outLeft = sizeof chunk;
            // iconv advances in, inLeft, next and outLeft itself; what it wrote is appended even
            // when it failed, and E2BIG only means the 256-byte chunk filled, so the loop runs
            // again.
            const size_t done = iconv(descriptor_, &in, &inLeft, &next, &outLeft);
            const int failure = errno;
            out.append(chunk, static_cast<size_t>(next - chunk));
            if (done != static_cast<size_t>(-1) || failure == E2BIG)
                continue;
            // An invalid or truncated sequence: one replacement character for its first byte.
            out += kReplacement;
            ++in;
            --inLeft;
            // Resets the conversion state after skipping the bad byte, so a half-read sequence
            // does not carry into the next one.
            iconv(descriptor_, nullptr, nullptr, nullptr, nullptr);
        }
        return out;
    }

private:
    iconv_t descriptor_;
};

std::string asciiOnly(std::string_view text)
{
    std::string out;
    for (const char c : text) {
        if (static_cast<unsigned char>(c) < 0x80)
            out += c;
        else
            out += kReplacement;
    }
    return out;
}

} // namespace

std::string folderArgument(const std::filesystem::path& folder) { return folder.string() + '/'; }

std::string codePageToUtf8(std::string_view text)
{
    const Converter converter;
    return converter.valid() ? converter.convert(text) : asciiOnly(text);
}

} // namespace platform
