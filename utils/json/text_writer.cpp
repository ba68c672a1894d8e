#include "utils/json/text_writer.h"

namespace utils::json {

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

bool needsEscape(unsigned char byte) { return byte == '"' || byte == '\\' || byte < 0x20 || byte > 0x7F; }

void appendUnit(std::string& out, unsigned unit)
{
    const char escaped[] = {'\\',
                            'u',
                            kHexDigits[(unit >> 12) & 0xF],
                            kHexDigits[(unit >> 8) & 0xF],
                            kHexDigits[(unit >> 4) & 0xF],
                            kHexDigits[unit & 0xF]};
    out.append(escaped, sizeof escaped);
}

// The character that begins at `at`, read as the library reads it; `at` is left on its last byte.
unsigned codePointAt(const unsigned char*& at, const unsigned char* end)
{
    constexpr unsigned kReplacement = 0xFFFD;
    const unsigned lead = *at;
    if (lead < 0x80)
        return lead;
    // Continuation bytes are not checked; only what the lead announces and the value are.
    const auto continuation = [&](int i) { return static_cast<unsigned>(at[i] & 0x3F); };
    if (lead < 0xE0) {
        if (end - at < 2)
            return kReplacement;
        const unsigned value = ((lead & 0x1F) << 6) | continuation(1);
        at += 1;
        return value < 0x80 ? kReplacement : value;
    }
    if (lead < 0xF0) {
        if (end - at < 3)
            return kReplacement;
        const unsigned value = ((lead & 0x0F) << 12) | (continuation(1) << 6) | continuation(2);
        at += 2;
        if (value >= 0xD800 && value <= 0xDFFF)
            return kReplacement;
        return value < 0x800 ? kReplacement : value;
    }
    if (lead < 0xF8) {
        if (end - at < 4)
            return kReplacement;
        const unsigned value =
            ((lead & 0x07) << 18) | (continuation(1) << 12) | (continuation(2) << 6) | continuation(3);
        at += 3;
        return value < 0x10000 ? kReplacement : value;
    }
    return kReplacement;
}

void appendEscaped(std::string& out, std::string_view text)
{
    const auto* at = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = at + text.size();
    for (; at != end; ++at) {
        switch (*at) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default: {
            const unsigned code = codePointAt(at, end);
            if (code < 0x20)
                appendUnit(out, code);
            else if (code < 0x80)
                out += static_cast<char>(code);
            else if (code < 0x10000)
                appendUnit(out, code);
            else {
                const unsigned beyond = code - 0x10000;
                appendUnit(out, 0xD800 + ((beyond >> 10) & 0x3FF));
                appendUnit(out, 0xDC00 + (beyond & 0x3FF));
            }
        }
        }
    }
}

} // namespace

void appendQuoted(std::string& out, std::string_view text)
{
    out += '"';
    std::size_t plain = 0;
    while (plain < text.size() && !needsEscape(static_cast<unsigned char>(text[plain])))
        ++plain;
    out.append(text.data(), plain);
    if (plain < text.size())
        appendEscaped(out, text.substr(plain));
    out += '"';
}

void TextWriter::key(std::string_view name)
{
    start();
    Open& container = open_.back();
    if (!container.empty)
        out_ += ',';
    container.empty = false;
    newLine();
    appendQuoted(out_, name);
    out_ += " : ";
    afterKey_ = true;
}

void TextWriter::string(std::string_view text)
{
    beforeValue();
    appendQuoted(out_, text);
}

void TextWriter::null()
{
    beforeValue();
    out_ += "null";
}

void TextWriter::beginContainer(bool array)
{
    const bool member = afterKey_;
    beforeValue();
    open_.push_back({array, member, false, true});
}

void TextWriter::endContainer()
{
    const Open container = open_.back();
    open_.pop_back();
    if (!container.started) {
        out_ += container.array ? "[]" : "{}";
        return;
    }
    --depth_;
    newLine();
    out_ += container.array ? ']' : '}';
}

void TextWriter::beforeValue()
{
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    if (open_.empty() || !open_.back().array)
        return;
    start();
    Open& array = open_.back();
    if (!array.empty)
        out_ += ',';
    array.empty = false;
    newLine();
}

void TextWriter::start()
{
    Open& container = open_.back();
    if (container.started)
        return;
    if (container.afterKey)
        newLine();
    out_ += container.array ? '[' : '{';
    container.started = true;
    ++depth_;
}

void TextWriter::newLine()
{
    out_ += '\n';
    out_.append(static_cast<std::size_t>(depth_), '\t');
}

} // namespace utils::json
