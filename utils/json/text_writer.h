#pragma once
// JSON text written straight from the caller's data, as the JSON library's default stream writer writes a
// value: a tab per level, " : " after a member's name, each member and element on a line of its own, the
// empty object and array as "{}" and "[]", strings escaped as the library escapes them (below), no line
// feed at the end. The library writes members in its own order (bytes compared, a prefix first): the
// caller hands them in that order.
//
// The text can also be made in room given at once (RoomTextWriter): what does not fit is counted only, and
// the caller writes again into the room counted. A text grown by halves holds up to three times its size
// while it is copied.

#include <cstddef>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace utils::json {

// Appends the text in double quotes, escaped as the library does: `"` and `\`, the short escapes \b \f \n
// \r \t, other bytes below 0x20 as \u00XX; every character above 0x7F as \uXXXX (lower-case hexadecimal,
// a surrogate pair beyond the first plane), its bytes read as UTF-8 the library's lenient way (a byte
// that begins no valid sequence, a sequence that is too long or a surrogate stands for U+FFFD, and the
// bytes its lead announces are taken along).
void appendQuoted(std::string& out, std::string_view text);

// Bytes written into a text, which grows by halves past the room made for it at first.
class StringSink {
public:
    explicit StringSink(std::size_t room = 0) { text_.resize(room); }
    void put(const char* bytes, std::size_t count)
    {
        if (text_.size() - used_ < count)
            grow(count);
        std::memcpy(text_.data() + used_, bytes, count);
        used_ += count;
    }
    void put(char byte)
    {
        if (used_ == text_.size())
            grow(1);
        text_[used_++] = byte;
    }
    // A text needing no escape, in double quotes.
    void putQuoted(std::string_view plain)
    {
        put('"');
        put(plain.data(), plain.size());
        put('"');
    }
    std::string finish() &&;

private:
    void grow(std::size_t count);

    std::string text_; // written up to used_
    std::size_t used_ = 0;
};

// Bytes written into the room made for them at once; those past it are counted only. The text is the room
// itself, cut to what was written: never copied.
class RoomSink {
public:
    struct Written {
        std::optional<std::string> text; // none when it did not fit its room
        std::size_t size;                // the text's, whether it fit or not
    };

    explicit RoomSink(std::size_t room = 0) { room_.resize(room); }
    void put(const char* bytes, std::size_t count)
    {
        if (count <= room_.size() && used_ <= room_.size() - count) {
            // The pieces of JSON text are short: copied without a call.
            char* out = room_.data() + used_;
            if (count <= 16) {
                for (std::size_t i = 0; i < count; ++i)
                    out[i] = bytes[i];
            } else {
                std::memcpy(out, bytes, count);
            }
        }
        used_ += count;
    }
    void put(char byte)
    {
        if (used_ < room_.size())
            room_[used_] = byte;
        ++used_;
    }
    void putQuoted(std::string_view plain)
    {
        const std::size_t count = plain.size() + 2;
        if (count <= room_.size() && used_ <= room_.size() - count) {
            char* out = room_.data() + used_;
            out[0] = '"';
            std::memcpy(out + 1, plain.data(), plain.size());
            out[count - 1] = '"';
        }
        used_ += count;
    }
    Written finish() &&;

private:
    std::string room_; // written up to used_, when it fits
    std::size_t used_ = 0;
};

template <typename Sink>
class BasicTextWriter {
public:
    // `room`: what the sink makes room for at once.
    explicit BasicTextWriter(std::size_t room = 0) : sink_(room) {}

    void beginObject() { beginContainer(false); }
    // The next member's name; its value follows.
    void key(std::string_view name);
    void endObject() { endContainer(); }
    void beginArray() { beginContainer(true); }
    void endArray() { endContainer(); }

    void string(std::string_view text);
    void null();

    // The text written (RoomSink: with its size, and only when it fit).
    auto finish() && { return std::move(sink_).finish(); }

private:
    struct Open {
        bool array;
        bool afterKey; // a member's value: a non-empty container starts on a line of its own
        bool started;  // its bracket is written (it has a member or element)
        bool empty;    // no member or element yet
    };

    void beginContainer(bool array);
    void endContainer();
    // Before any value: an array element's comma and line.
    void beforeValue();
    // Writes the innermost container's opening once it turns out not to be empty.
    void start();
    void newLine();

    Sink sink_;
    std::vector<Open> open_;
    int depth_ = 0;
    bool afterKey_ = false;
};

using TextWriter = BasicTextWriter<StringSink>;
using RoomTextWriter = BasicTextWriter<RoomSink>;

extern template class BasicTextWriter<StringSink>;
extern template class BasicTextWriter<RoomSink>;

} // namespace utils::json
