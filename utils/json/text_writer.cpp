#include "utils/json/text_writer.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <utility>

namespace utils::json {

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

// The bytes the library escapes or reads as part of a character beyond ASCII, in a table: every text of an
// answer is looked at byte by byte.
constexpr auto kEscaped = [] {
    std::array<bool, 256> escaped{};
    for (int byte = 0; byte < 256; ++byte)
        escaped[byte] = byte == '"' || byte == '\\' || byte < 0x20 || byte > 0x7F;
    return escaped;
}();

// A line feed and as many tabs as a line may need, to add them in one piece.
constexpr std::string_view kIndents = "\n\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t";

// Where appendQuoted writes: the end of a text.
struct AppendSink {
    std::string& text;
    void put(const char* bytes, std::size_t count) { text.append(bytes, count); }
    void put(char byte) { text += byte; }
    void putQuoted(std::string_view plain)
    {
        text += '"';
        text.append(plain);
        text += '"';
    }
};

template <typename Sink>
void appendUnit(Sink& out, unsigned unit)
{
    const char escaped[] = {'\\',
                            'u',
                            kHexDigits[(unit >> 12) & 0xF],
                            kHexDigits[(unit >> 8) & 0xF],
                            kHexDigits[(unit >> 4) & 0xF],
                            kHexDigits[unit & 0xF]};
    out.put(escaped, sizeof escaped);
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

template <typename Sink>
void appendEscaped(Sink& out, std::string_view text)
{
    const auto* at = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = at + text.size();
    for (; at != end; ++at) {
        switch (*at) {
        case '"':
            out.put("\\\"", 2);
            break;
        case '\\':
            out.put("\\\\", 2);
            break;
        case '\b':
            out.put("\\b", 2);
            break;
        case '\f':
            out.put("\\f", 2);
            break;
        case '\n':
            out.put("\\n", 2);
            break;
        case '\r':
            out.put("\\r", 2);
            break;
        case '\t':
            out.put("\\t", 2);
            break;
        default: {
            const unsigned code = codePointAt(at, end);
            if (code < 0x20)
                appendUnit(out, code);
            else if (code < 0x80)
                out.put(static_cast<char>(code));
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

// Whether any of the eight bytes is one the library escapes or reads as UTF-8: below 0x20, '"', '\\' or
// above 0x7F (for a clear high bit, "below 0x20" and "equal" are the usual tests for a zero byte).
bool anyEscaped(std::uint64_t word)
{
    constexpr std::uint64_t kOnes = 0x0101010101010101;
    constexpr std::uint64_t kHighs = 0x8080808080808080;
    const auto zeroIn = [](std::uint64_t v) { return (v - kOnes) & ~v & kHighs; };
    return ((word & kHighs) | ((word - 0x20 * kOnes) & ~word & kHighs) | zeroIn(word ^ ('"' * kOnes)) |
            zeroIn(word ^ ('\\' * kOnes))) != 0;
}

// The length of the text's start that needs no escape, eight bytes at a time while it can.
std::size_t plainLength(std::string_view text)
{
    std::size_t plain = 0;
    for (; plain + 8 <= text.size(); plain += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + plain, 8);
        if (anyEscaped(word))
            break;
    }
    while (plain < text.size() && !kEscaped[static_cast<unsigned char>(text[plain])])
        ++plain;
    return plain;
}

template <typename Sink>
void writeQuoted(Sink& out, std::string_view text)
{
    const std::size_t plain = plainLength(text);
    if (plain == text.size()) {
        // Most texts need no escape: written in one piece with their quotes.
        out.putQuoted(text);
        return;
    }
    out.put('"');
    out.put(text.data(), plain);
    appendEscaped(out, text.substr(plain));
    out.put('"');
}

} // namespace

void appendQuoted(std::string& out, std::string_view text)
{
    AppendSink sink{out};
    writeQuoted(sink, text);
}

std::string StringSink::finish() &&
{
    text_.resize(used_);
    return std::move(text_);
}

void StringSink::grow(std::size_t count) { text_.resize(std::max(2 * text_.size(), used_ + count + 256)); }

RoomSink::Written RoomSink::finish() &&
{
    // The room goes now: a text written again elsewhere must not be made while it is held.
    std::string room = std::move(room_);
    if (used_ > room.size())
        return {std::nullopt, used_};
    room.resize(used_);
    return {std::move(room), used_};
}

template <typename Sink>
void BasicTextWriter<Sink>::key(std::string_view name)
{
    start();
    Open& container = open_.back();
    if (!container.empty)
        sink_.put(',');
    container.empty = false;
    newLine();
    writeQuoted(sink_, name);
    sink_.put(" : ", 3);
    afterKey_ = true;
}

template <typename Sink>
void BasicTextWriter<Sink>::string(std::string_view text)
{
    beforeValue();
    writeQuoted(sink_, text);
}

template <typename Sink>
void BasicTextWriter<Sink>::null()
{
    beforeValue();
    sink_.put("null", 4);
}

template <typename Sink>
void BasicTextWriter<Sink>::beginContainer(bool array)
{
    const bool member = afterKey_;
    beforeValue();
    open_.push_back({array, member, false, true});
}

template <typename Sink>
void BasicTextWriter<Sink>::endContainer()
{
    const Open container = open_.back();
    open_.pop_back();
    if (!container.started) {
        sink_.put(container.array ? "[]" : "{}", 2);
        return;
    }
    --depth_;
    newLine();
    sink_.put(container.array ? ']' : '}');
}

template <typename Sink>
void BasicTextWriter<Sink>::beforeValue()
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
        sink_.put(',');
    array.empty = false;
    newLine();
}

template <typename Sink>
void BasicTextWriter<Sink>::start()
{
    Open& container = open_.back();
    if (container.started)
        return;
    if (container.afterKey)
        newLine();
    sink_.put(container.array ? '[' : '{');
    container.started = true;
    ++depth_;
}

template <typename Sink>
void BasicTextWriter<Sink>::newLine()
{
    const auto tabs = static_cast<std::size_t>(depth_);
    if (tabs < kIndents.size()) {
        sink_.put(kIndents.data(), tabs + 1);
        return;
    }
    sink_.put('\n');
    for (std::size_t i = 0; i < tabs; ++i)
        sink_.put('\t');
}

template class BasicTextWriter<StringSink>;
template class BasicTextWriter<RoomSink>;

} // namespace utils::json
