#pragma once
// A strict reader of XML documents, one event at a time: it accepts only a well-formed XML 1.0 document in
// UTF-8 and says where and why anything else is not one. What a peer sends is checked before anything of it
// is passed on, so that no byte of it is silently dropped or replaced, as a lenient parser does with bytes
// that are not UTF-8 or a reference to a character XML forbids.
//
// Not read: a document type declaration (refused, as SOAP refuses it: without one only the five
// predefined entities exist) and any encoding but UTF-8. Namespaces are not resolved: names are read as
// written, prefixes included. Memory is a few bytes per open element and per attribute of the start tag
// being read, whatever the document's size.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace xml {

// Where and why a text is not a well-formed XML document; the reason is French, for the user.
class NotWellFormed : public std::runtime_error {
public:
    enum class Kind {
        notUtf8,    // bytes that are no UTF-8, or another encoding declared
        incomplete, // the text ends inside the document
        malformed,  // anything else XML does not allow
        noElement,  // no element at all: text, or nothing
    };
    NotWellFormed(Kind kind, std::size_t offset, std::string reason);
    Kind kind() const { return kind_; }
    // The byte where the fault is, from 0.
    std::size_t offset() const { return offset_; }
    const std::string& reason() const { return reason_; }

private:
    Kind kind_;
    std::size_t offset_;
    std::string reason_;
};

class Reader {
public:
    enum class Event : std::uint8_t { startElement, endElement, text, cdata, end };

    // The document must outlive the reader and stay where it is; at most 4 GiB. Texts of white space alone
    // give no event when `blankText` is false (they are checked all the same).
    explicit Reader(std::string_view document, bool blankText = true);

    // The next event; `end` once the root element closed and only comments, processing instructions and
    // white space followed. Throws NotWellFormed. An empty-element tag gives its start and its end.
    Event next();

    // Of the element just started or ended: its name as written ("ns3:Code").
    std::string_view name() const { return name_; }
    // Of a text: the characters between two pieces of markup as written (references and line ends not
    // decoded, see decodeText); of a CDATA section: its content.
    std::string_view text() const { return text_; }
    // Of a text: only white space; only characters that read as they are written (no reference, no carriage
    // return, no character above ASCII: decodeText would change nothing).
    bool textBlank() const { return textBlank_; }
    bool textPlain() const { return textPlain_; }
    // The elements open: after a start, its own level (1 for the root); after an end, its parent's.
    std::size_t depth() const { return open_.size(); }
    // Of the element just started: the raw value of its attribute of that name (see decodeAttribute), none
    // without it. Values decoded in place end the lookups of that element.
    std::optional<std::string_view> attribute(std::string_view name) const;

    std::size_t offsetOf(const char* at) const
    {
        return static_cast<std::size_t>(reinterpret_cast<const Byte*>(at) - begin_);
    }

private:
    using Byte = unsigned char;

    [[noreturn]] void fail(const Byte* at, NotWellFormed::Kind kind, std::string reason) const;
    [[noreturn]] void failMalformed(const Byte* at, std::string reason) const;
    [[noreturn]] void failCut() const;
    [[noreturn]] void failEnd() const;

    void declaration();
    Event markup();
    Event startTag(const Byte* name);
    Event endTag();
    [[noreturn]] void endTagFault(const Byte* name) const;
    void attributes(const Byte* tagName);
    void checkUniqueAttributes();
    void comment();
    void processingInstruction();
    Event cdata();
    // Text up to the next markup; the text event inside the root element, none outside it.
    bool textRun();
    void textOutsideRoot(const Byte* start);

    // Scanners: each checks what it passes and answers where it stopped.
    const Byte* nameAt(const Byte* at) const;
    const Byte* character(const Byte* at) const; // one character above ASCII
    const Byte* reference(const Byte* at) const; // from the '&'
    const Byte* spaces(const Byte* at) const;
    const Byte* quoted(const Byte* at, bool value) const; // from the opening quote, past the closing one
    const Byte* checkedUntil(const Byte* at, std::string_view terminator, const char* what) const;
    void expect(const Byte* at, char c, const char* what) const
    {
        if (at == end_ || *at != static_cast<Byte>(c))
            expected(at, what);
    }
    [[noreturn]] void expected(const Byte* at, const char* what) const;
    std::string_view nameFrom(std::uint32_t offset) const;

    const Byte* begin_;
    const Byte* at_;
    const Byte* end_;
    std::vector<std::uint32_t> open_;       // the open elements' names, by offset
    std::vector<std::uint8_t> openLengths_; // and their lengths, 0 for one of more than 255 bytes
    std::vector<std::uint32_t> attributes_; // the start tag's attribute names, by offset
    std::string_view name_;
    std::string_view text_;
    const Byte* textBeforeRoot_ = nullptr; // the first text that is not white space, before any element
    bool closeNext_ = false;               // an empty-element tag: its end comes next
    bool textBlank_ = false;
    bool textPlain_ = false;
    bool rootSeen_ = false;
    bool blankText_;
};

// Decodes in place a text the reader gave (so checked already): the five predefined entities and
// character references when `references` (not in a CDATA section), and line ends ("\r\n" and "\r" become
// "\n"). Answers the decoded size, never larger.
std::size_t decodeText(char* text, std::size_t size, bool references = true);
// The same for an attribute's raw value, whose tabs, line feeds and carriage returns (a "\r\n" once) then
// read as spaces; a character reference to one of them stays that character.
std::size_t decodeAttribute(char* value, std::size_t size);

// Only spaces, tabs, line feeds and carriage returns.
bool isBlank(std::string_view raw);

// Reads the whole document; throws NotWellFormed.
void checkWellFormed(std::string_view document);

} // namespace xml
