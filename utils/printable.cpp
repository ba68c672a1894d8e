/*
 * Escapes control bytes for the log, copying the ordinary bytes between them in runs, and trims
 * the padding of fixed-width fields.
 */
#include "utils/printable.h"

namespace utils {

namespace {

// Tab, line feed and carriage return are kept; DEL is escaped; bytes from 0x80 up pass unchanged.
bool isControl(unsigned char byte) { return (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r') || byte == 0x7F; }

} // namespace

void appendPrintable(std::string& out, std::string_view text)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    // Most lines hold no control byte: they are copied as they are, in runs between the escapes.
    auto run = text.begin();
    for (auto at = text.begin(); at != text.end(); ++at) {
        const auto byte = static_cast<unsigned char>(*at);
        if (!isControl(byte))
            continue;
        out.append(run, at);
        // 0x1B gives "\x1b": the high nibble, then the low one.
        const char escape[] = {'\\', 'x', kDigits[byte >> 4], kDigits[byte & 0xF]};
        out.append(escape, sizeof escape);
        run = at + 1;
    }
    // The bytes after the last escape, or the whole text when there was none.
    out.append(run, text.end());
}

std::string printable(std::string_view text)
{
    std::string escaped;
    // The result is never shorter than the input, so at least that much is reserved.
    escaped.reserve(text.size());
    appendPrintable(escaped, text);
    return escaped;
}

std::string trimmedField(const unsigned char* field, std::size_t size)
{
    std::string text(reinterpret_cast<const char*>(field), size);
    // The view holds a blank and a NUL; a field made only of padding gives npos, and npos + 1
    // wraps to 0 and empties the text, so "AB \0\0" becomes "AB".
    text.erase(text.find_last_not_of(std::string_view(" \0", 2)) + 1);
    return text;
}

} // namespace utils
