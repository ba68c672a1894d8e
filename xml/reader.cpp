/*
 * Checks a UTF-8 XML document byte by byte while handing out events. next() alternates between
 * text runs and markup, which it dispatches to startTag, endTag, cdata, comment and
 * processingInstruction. Each of these moves at_ through scanners that either answer where they
 * stopped or throw NotWellFormed with a byte offset. Open elements and the current tag's
 * attributes are kept as 32-bit offsets into the document and re-read by nameFrom, so the document
 * must stay in place. An empty-element tag sets closeNext_, and the next call yields its end.
 */
#include "xml/reader.h"

#include "xml/char_classes.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace xml {

using chars::is;
using Kind = NotWellFormed::Kind;

// what() carries the reason followed by the offset, while reason() keeps the reason without it.
NotWellFormed::NotWellFormed(Kind kind, std::size_t offset, std::string reason)
    : std::runtime_error(fmt::format("{} (octet {})", reason, offset)), kind_(kind), offset_(offset),
      reason_(std::move(reason))
{
}

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

// Passes the bytes of those classes, four at a time while four are left (as most runs are short, the end
// is looked at once per four).
[[gnu::always_inline]] inline const unsigned char* skip(const unsigned char* at, const unsigned char* end,
                                                        std::uint8_t classes)
{
    // Example: with 6 bytes left, the first four are checked in one pass and the last two by the
    // tail loop.
    for (; end - at >= 4; at += 4) {
        if (!is(at[0], classes))
            return at;
        if (!is(at[1], classes))
            return at + 1;
        if (!is(at[2], classes))
            return at + 2;
        if (!is(at[3], classes))
            return at + 3;
    }
    while (at != end && is(*at, classes))
        ++at;
    return at;
}

bool startsWith(const unsigned char* at, const unsigned char* end, std::string_view text)
{
    // The size is checked first, so memcmp reads nothing past end_.
    return static_cast<std::size_t>(end - at) >= text.size() && std::memcmp(at, text.data(), text.size()) == 0;
}

std::string quote(std::string_view text) { return fmt::format("« {} »", text); }

// Names are short: compared eight bytes at a time without a call.
bool sameBytes(const unsigned char* a, const unsigned char* b, std::size_t count)
{
    // memcpy into integers reads unaligned bytes without undefined behaviour. Example: 11 bytes
    // are compared as one 8-byte word, then 3 single bytes.
    for (; count >= 8; count -= 8, a += 8, b += 8) {
        std::uint64_t x;
        std::uint64_t y;
        std::memcpy(&x, a, 8);
        std::memcpy(&y, b, 8);
        if (x != y)
            return false;
    }
    for (; count > 0; --count)
        if (*a++ != *b++)
            return false;
    return true;
}

} // namespace

Reader::Reader(std::string_view document, bool blankText)
    : begin_(reinterpret_cast<const Byte*>(document.data())), at_(begin_), end_(begin_ + document.size()),
      blankText_(blankText)
{
    // Offsets of open elements and attributes are stored as uint32, hence the bound; this fault is
    // reported at offset 0.
    if (document.size() > std::numeric_limits<std::uint32_t>::max())
        fail(begin_, Kind::malformed, "document de plus de 4 Gio");
    // The byte order mark is passed before the declaration test, so "<?xml" may follow it.
    if (startsWith(at_, end_, kBom))
        at_ += kBom.size();
    // Only "<?xml" followed by white space opens the declaration. "<?xml?>" is left to
    // processingInstruction, which refuses the "xml" target; a longer target such as
    // "xml-stylesheet" is accepted there.
    if (startsWith(at_, end_, "<?xml") && end_ - at_ > 5 && is(at_[5], chars::kSpace))
        declaration();
}

void Reader::fail(const Byte* at, Kind kind, std::string reason) const
{
    throw NotWellFormed(kind, offsetOf(reinterpret_cast<const char*>(at)), std::move(reason));
}

void Reader::failMalformed(const Byte* at, std::string reason) const { fail(at, Kind::malformed, std::move(reason)); }

void Reader::failCut() const { fail(end_, Kind::incomplete, "document coupé au milieu d'une balise"); }

// The text ends: inside an element, or before any.
void Reader::failEnd() const
{
    // The innermost open element is named. Otherwise no element was ever seen, which covers an
    // empty document and one of text alone.
    if (!open_.empty())
        fail(end_, Kind::incomplete, fmt::format("élément {} non fermé", quote(nameFrom(open_.back()))));
    fail(end_, Kind::noElement, "aucun élément");
}

Reader::Event Reader::next()
{
    // The start event of an empty-element tag pushed its element; this call pops it without
    // reading anything, and name_ still holds its name.
    if (closeNext_) {
        closeNext_ = false;
        open_.pop_back();
        openLengths_.pop_back();
        return Event::endElement;
    }
    for (;;) {
        if (at_ == end_) {
            // The end of the input is accepted only once a root element was seen and every element
            // is closed.
            if (!rootSeen_ || !open_.empty())
                failEnd();
            return Event::end;
        }
        if (*at_ != '<') {
            // textRun answers false outside the root. A blank text is dropped when blankText_ is
            // false. In either case the loop reads on to the next markup.
            if (textRun() && (blankText_ || !textBlank_))
                return Event::text;
            continue;
        }
        const Event event = markup();
        if (event != Event::end)
            return event;
    }
}

// Comments and processing instructions give no event: `end` stands for none here.
Reader::Event Reader::markup()
{
    const Byte* start = at_;
    // A '<' as the last byte is a cut.
    if (end_ - at_ < 2)
        failCut();
    switch (at_[1]) {
    case '/':
        return endTag();
    case '?':
        processingInstruction();
        return Event::end;
    case '!':
        if (startsWith(at_, end_, "<!--")) {
            comment();
            return Event::end;
        }
        if (startsWith(at_, end_, "<![CDATA["))
            return cdata();
        if (startsWith(at_, end_, "<!DOCTYPE"))
            failMalformed(start, "déclaration de type de document (DOCTYPE) refusée");
        // With fewer than nine bytes left, the input may be a truncated "<![CDATA[" or
        // "<!DOCTYPE", so it is reported as incomplete rather than malformed.
        if (end_ - at_ < 9)
            failCut();
        failMalformed(start, "balise « <! » inconnue");
    default:
        return startTag(at_ + 1);
    }
}

Reader::Event Reader::startTag(const Byte* name)
{
    // A second root element is refused only once the first one has closed.
    if (rootSeen_ && open_.empty())
        failMalformed(at_, "second élément racine");
    // Text before the root becomes a fault only here, when an element follows it.
    if (textBeforeRoot_)
        failMalformed(textBeforeRoot_, "texte avant l'élément racine");
    const Byte* nameEnd = nameAt(name);
    attributes(nameEnd);
    rootSeen_ = true;
    open_.push_back(static_cast<std::uint32_t>(name - begin_));
    const auto length = static_cast<std::size_t>(nameEnd - name);
    // A name of more than 255 bytes is stored as 0, which sends endTag to its slow path.
    openLengths_.push_back(length <= 0xFF ? static_cast<std::uint8_t>(length) : 0);
    name_ = std::string_view(reinterpret_cast<const char*>(name), static_cast<std::size_t>(nameEnd - name));
    // attributes left at_ on '>' or '/'. A '/' must be followed by '>': for "<a/>", the end event
    // comes from the next call.
    if (*at_ == '/') {
        expect(at_ + 1, '>', "« > »");
        closeNext_ = true;
        at_ += 2;
    } else {
        ++at_;
    }
    return Event::startElement;
}

// From the end of the element's name to its '>' or "/>", where at_ is left.
void Reader::attributes(const Byte* at)
{
    attributes_.clear();
    for (;;) {
        // at is just past the element's name or the previous value. Without white space in
        // between, as in "<a b='1'c='2'>", the attribute is refused.
        const Byte* afterSpace = spaces(at);
        if (afterSpace == end_)
            failCut();
        // A '/' ends the attributes here; startTag then requires '>' right after it.
        if (*afterSpace == '>' || *afterSpace == '/')
            break;
        if (afterSpace == at)
            failMalformed(at, "espace attendu avant un attribut");
        const Byte* name = afterSpace;
        at = spaces(nameAt(name));
        expect(at, '=', "« = »");
        at = spaces(at + 1);
        at = quoted(at, true);
        // Only the name's offset is kept; attribute() re-reads the value from it.
        attributes_.push_back(static_cast<std::uint32_t>(name - begin_));
    }
    at_ = spaces(at);
    if (attributes_.size() > 1)
        checkUniqueAttributes();
}

void Reader::checkUniqueAttributes()
{
    const auto count = attributes_.size();
    const auto duplicate = [this](std::string_view name) {
        failMalformed(reinterpret_cast<const Byte*>(name.data()), fmt::format("attribut {} en double", quote(name)));
    };
    // A start tag rarely has more than a few attributes; a hostile one with many is sorted, not compared
    // pair by pair.
    if (count <= 8) {
        // Up to 8 attributes, this takes at most 28 comparisons.
        for (std::size_t i = 1; i < count; ++i)
            for (std::size_t j = 0; j < i; ++j)
                if (nameFrom(attributes_[i]) == nameFrom(attributes_[j]))
                    duplicate(nameFrom(attributes_[i]));
        return;
    }
    // Their order does not matter to lookups.
    std::sort(attributes_.begin(), attributes_.end(),
              [this](std::uint32_t a, std::uint32_t b) { return nameFrom(a) < nameFrom(b); });
    const auto same = std::adjacent_find(attributes_.begin(), attributes_.end(), [this](std::uint32_t a, std::uint32_t b) {
        return nameFrom(a) == nameFrom(b);
    });
    if (same != attributes_.end())
        duplicate(nameFrom(std::max(same[0], same[1])));
}

Reader::Event Reader::endTag()
{
    const Byte* name = at_ + 2;
    // endTagFault never returns: it reports either the missing open element or the mismatched
    // name.
    if (open_.empty())
        endTagFault(name);
    // The usual end tag repeats the open element's name, whose length the start kept (0 for a long one):
    // compared in place, then read whole only when it differs.
    const std::size_t length = openLengths_.back();
    const Byte* started = begin_ + open_.back();
    const Byte* nameEnd = nullptr;
    // The "> length" test keeps name[length] inside the document. Example: with "a" open, "</ab>"
    // has 'b' at name[1], so the slow path reads "ab" and reports the mismatch.
    if (length != 0 && static_cast<std::size_t>(end_ - name) > length && sameBytes(name, started, length) &&
        (name[length] == '>' || is(name[length], chars::kSpace))) {
        nameEnd = name + length;
    } else {
        nameEnd = nameAt(name);
        if (std::string_view(reinterpret_cast<const char*>(name), static_cast<std::size_t>(nameEnd - name)) !=
            nameFrom(open_.back()))
            endTagFault(name);
    }
    // Spaces are skipped only when the byte after the name is not already '>'.
    const Byte* close = *nameEnd == '>' ? nameEnd : spaces(nameEnd);
    expect(close, '>', "« > »");
    name_ = std::string_view(reinterpret_cast<const char*>(name), static_cast<std::size_t>(nameEnd - name));
    open_.pop_back();
    openLengths_.pop_back();
    at_ = close + 1;
    return Event::endElement;
}

void Reader::endTagFault(const Byte* name) const
{
    // The end tag is read through its '>' first, so a cut or malformed tag is reported as such
    // rather than as a mismatch.
    const Byte* nameEnd = nameAt(name);
    expect(spaces(nameEnd), '>', "« > »");
    const std::string ended = fmt::format("</{}>", std::string_view(reinterpret_cast<const char*>(name),
                                                                     static_cast<std::size_t>(nameEnd - name)));
    if (open_.empty())
        failMalformed(at_, fmt::format("balise de fin {} sans élément ouvert", quote(ended)));
    failMalformed(at_, fmt::format("balise de fin {} au lieu de {}", quote(ended),
                                   quote(fmt::format("</{}>", nameFrom(open_.back())))));
}

void Reader::comment()
{
    // The first "--" must close the comment: "<!-- a -- b -->" fails at the first "--".
    const Byte* close = checkedUntil(at_ + 4, "--", "un commentaire");
    // When "--" is the document's last two bytes, its '>' could still have followed, so the fault
    // is a cut.
    if (close + 2 == end_)
        fail(end_, Kind::incomplete, "document coupé dans un commentaire");
    if (close[2] != '>')
        failMalformed(close, "« -- » interdit dans un commentaire");
    at_ = close + 3;
}

void Reader::processingInstruction()
{
    const Byte* target = at_ + 2;
    const Byte* targetEnd = nameAt(target);
    const std::string_view name(reinterpret_cast<const char*>(target), static_cast<std::size_t>(targetEnd - target));
    // OR-ing 0x20 folds ASCII upper case, so "XML" and "Xml" are refused as targets too.
    if (name.size() == 3 && (name[0] | 0x20) == 'x' && (name[1] | 0x20) == 'm' && (name[2] | 0x20) == 'l')
        failMalformed(at_, "déclaration XML ailleurs qu'au début du document");
    const Byte* at = targetEnd;
    // "<?pi?>" needs no space; any content must be separated from the target by white space.
    if (!startsWith(at, end_, "?>")) {
        if (at == end_)
            failCut();
        if (!is(*at, chars::kSpace))
            failMalformed(at, "espace attendu après le nom d'une instruction de traitement");
        at = checkedUntil(at, "?>", "une instruction de traitement");
    }
    // In both branches, at points at "?>".
    at_ = at + 2;
}

Reader::Event Reader::cdata()
{
    // A CDATA section is refused both before and after the root element.
    if (open_.empty())
        failMalformed(at_, "section CDATA hors de l'élément racine");
    const Byte* start = at_ + 9;
    const Byte* close = checkedUntil(start, "]]>", "une section CDATA");
    // The content is kept raw, without "<![CDATA[" and "]]>".
    text_ = std::string_view(reinterpret_cast<const char*>(start), static_cast<std::size_t>(close - start));
    at_ = close + 3;
    return Event::cdata;
}

bool Reader::textRun()
{
    const Byte* start = at_;
    // Most texts between tags are indentation: white space up to the next '<'.
    const Byte* at = spaces(at_);
    // The text is blank when white space alone reaches '<' or the end.
    textBlank_ = at == end_ || *at == '<';
    // This memchr looks for '\r' only in the leading white space; the loop below clears textPlain_
    // for any later one.
    textPlain_ = textBlank_ || !std::memchr(start, '\r', static_cast<std::size_t>(at - start));
    for (;;) {
        at = skip(at, end_, chars::kPlainText);
        if (at == end_ || *at == '<')
            break;
        if (*at == '&') {
            textPlain_ = false;
            at = reference(at);
        } else if (*at == '\r') {
            textPlain_ = false;
            ++at;
        } else if (*at == ']') {
            // A lone ']' or "]]" is allowed; only "]]>" is refused.
            if (startsWith(at, end_, "]]>"))
                failMalformed(at, "« ]]> » interdit dans le texte");
            ++at;
        } else {
            // Any other byte is either a character above ASCII, which character() decodes and
            // checks, or an ASCII byte XML forbids, which character() refuses.
            at = character(at);
        }
    }
    at_ = at;
    // Outside the root, the text has still been checked in full, but it gives no event.
    if (open_.empty()) {
        textOutsideRoot(start);
        return false;
    }
    text_ = std::string_view(reinterpret_cast<const char*>(start), static_cast<std::size_t>(at - start));
    return true;
}

// Before the root element a text is a fault only once an element follows: without any, the document is
// no XML at all, which callers may answer otherwise.
void Reader::textOutsideRoot(const Byte* start)
{
    // White space alone is allowed outside the root.
    const Byte* text = spaces(start);
    if (text == at_)
        return;
    if (rootSeen_)
        failMalformed(text, "texte après l'élément racine");
    if (!textBeforeRoot_)
        textBeforeRoot_ = text;
}

// "<?xml" version, then encoding and standalone when present, each after white space.
void Reader::declaration()
{
    const Byte* start = at_;
    const Byte* at = spaces(at_ + 5);
    // spaced tells whether white space preceded the next pseudo-attribute; the first one follows
    // the space the constructor checked.
    bool spaced = true;
    const auto pseudoAttribute = [&](std::string_view name, bool required) -> std::optional<std::string_view> {
        if (!spaced || !startsWith(at, end_, name)) {
            if (required)
                failMalformed(at, fmt::format("déclaration XML sans {}", quote(name)));
            return std::nullopt;
        }
        const Byte* value = spaces(at + name.size());
        expect(value, '=', "« = »");
        value = spaces(value + 1);
        const Byte* valueEnd = quoted(value, false);
        at = spaces(valueEnd);
        // A value not followed by white space ends the list. Example: with
        // 'version="1.0"encoding="UTF-8"', the encoding is not read, and the "?>" test then fails
        // as malformed.
        spaced = at != valueEnd;
        // The +1 and -2 strip the quotes from the value.
        return std::string_view(reinterpret_cast<const char*>(value) + 1, static_cast<std::size_t>(valueEnd - value - 2));
    };
    const auto version = pseudoAttribute("version", true);
    // The version must be "1." followed by at least one digit: "1.0", "1.1" and "1.10" pass, while
    // "1." and "2.0" fail.
    if (version->size() < 3 || !version->starts_with("1.") ||
        !std::all_of(version->begin() + 2, version->end(), [](char c) { return c >= '0' && c <= '9'; }))
        failMalformed(start, fmt::format("version XML {} non prise en charge", quote(*version)));
    if (const auto encoding = pseudoAttribute("encoding", false)) {
        // The test is case-insensitive apart from the hyphen: "UTF-8" and "utf-8" pass, while
        // "UTF8" fails with notUtf8.
        const bool utf8 = encoding->size() == 5 && (((*encoding)[0] | 0x20) == 'u') && (((*encoding)[1] | 0x20) == 't') &&
                          (((*encoding)[2] | 0x20) == 'f') && (*encoding)[3] == '-' && (*encoding)[4] == '8';
        if (!utf8)
            fail(start, Kind::notUtf8, fmt::format("encodage {} déclaré", quote(*encoding)));
    }
    // standalone is optional, but when present its value must be "yes" or "no".
    if (const auto standalone = pseudoAttribute("standalone", false); standalone && *standalone != "yes" &&
                                                                       *standalone != "no")
        failMalformed(start, "déclaration XML mal formée");
    if (!startsWith(at, end_, "?>"))
        at == end_ ? failCut() : failMalformed(at, "déclaration XML mal formée");
    at_ = at + 2;
}

const Reader::Byte* Reader::nameAt(const Byte* at) const
{
    const Byte* start = at;
    // Names are nearly always ASCII: those are read in a tight loop, any other byte by the loop below.
    if (at != end_ && is(*at, chars::kNameStart)) {
        ++at;
        at = skip(at, end_, chars::kName);
        // An ASCII byte that is not a name character ends the name here.
        if (at != end_ && *at < 0x80)
            return at;
    }
    while (at != end_) {
        if (*at < 0x80) {
            if (!is(*at, at == start ? chars::kNameStart : chars::kName))
                break;
            ++at;
            continue;
        }
        const chars::Decoded decoded = chars::decodeUtf8(at, end_);
        // A decoded length of 0 marks bytes that form no UTF-8 sequence.
        if (decoded.length == 0)
            fail(at, Kind::notUtf8, fmt::format("0x{:02X}", *at));
        if (!(at == start ? chars::isNameStart(decoded.character) : chars::isNameCharacter(decoded.character)))
            break;
        at += decoded.length;
    }
    // A name is always followed by markup, so reaching the end means the document was cut.
    if (at == end_)
        failCut();
    // When nothing was read, the first character cannot start a name.
    if (at == start)
        failMalformed(at, "nom attendu");
    return at;
}

const Reader::Byte* Reader::character(const Byte* at) const
{
    // character() is reached only for bytes the other scanners did not pass, so an ASCII byte here
    // is one XML forbids, such as a control character.
    if (*at < 0x80)
        failMalformed(at, fmt::format("caractère U+{:04X} interdit en XML", *at));
    const chars::Decoded decoded = chars::decodeUtf8(at, end_);
    if (decoded.length == 0)
        fail(at, Kind::notUtf8, fmt::format("0x{:02X}", *at));
    if (!chars::isCharacter(decoded.character))
        failMalformed(at, fmt::format("caractère U+{:04X} interdit en XML", static_cast<std::uint32_t>(decoded.character)));
    return at + decoded.length;
}

const Reader::Byte* Reader::reference(const Byte* at) const
{
    const Byte* start = at;
    ++at;
    if (at != end_ && *at == '#') {
        // Only a lowercase 'x' marks hexadecimal: "&#X41;" reads no digit and is refused.
        const bool hex = at + 1 != end_ && at[1] == 'x';
        at += hex ? 2 : 1;
        const Byte* digits = at;
        // Leading zeros are allowed: the value stops growing once past any character.
        constexpr std::uint32_t kPastAny = 0x110000;
        std::uint32_t value = 0;
        for (; at != end_; ++at) {
            int digit = -1;
            if (*at >= '0' && *at <= '9')
                digit = *at - '0';
            else if (hex && (*at | 0x20) >= 'a' && (*at | 0x20) <= 'f')
                digit = (*at | 0x20) - 'a' + 10;
            if (digit < 0)
                break;
            // The cap keeps value * 16 + 15 within uint32. Example: "&#x0000041;" gives 0x41,
            // while "&#x110000;" and anything larger give 0x110000, which isCharacter refuses.
            value = std::min(value * (hex ? 16 : 10) + static_cast<std::uint32_t>(digit), kPastAny);
        }
        if (at == end_)
            failCut();
        if (at == digits || *at != ';')
            failMalformed(start, "référence de caractère mal formée");
        if (!chars::isCharacter(value))
            failMalformed(start, fmt::format("référence au caractère U+{:04X}, interdit en XML", value));
        return at + 1;
    }
    if (at == end_)
        failCut();
    // An ASCII byte that cannot start a name is refused here with a hint; a byte above ASCII is
    // left to nameAt.
    if (*at < 0x80 && !is(*at, chars::kNameStart))
        failMalformed(start, "« & » qui n'ouvre aucune référence (écrire &amp;)");
    const Byte* nameEnd = nameAt(at);
    const std::string_view name(reinterpret_cast<const char*>(at), static_cast<std::size_t>(nameEnd - at));
    if (*nameEnd != ';')
        failMalformed(start, "référence d'entité sans « ; »");
    // As no DOCTYPE is read, only the five predefined entities exist.
    if (name != "lt" && name != "gt" && name != "amp" && name != "apos" && name != "quot")
        failMalformed(start, fmt::format("entité {} non déclarée", quote(fmt::format("&{};", name))));
    return nameEnd + 1;
}

const Reader::Byte* Reader::spaces(const Byte* at) const
{
    return skip(at, end_, chars::kSpace);
}

// An attribute's value (references allowed, '<' not) or a declaration's (plain characters).
const Reader::Byte* Reader::quoted(const Byte* at, bool value) const
{
    if (at == end_)
        failCut();
    // Only the same quote closes the value; the other kind passes inside it.
    const Byte quoteChar = *at;
    if (quoteChar != '"' && quoteChar != '\'')
        failMalformed(at, "guillemet attendu");
    ++at;
    for (;;) {
        while (at != end_ && is(*at, chars::kPlainValue))
            ++at;
        if (at == end_)
            failCut();
        if (*at == quoteChar)
            return at + 1;
        if (*at == '"' || *at == '\'')
            ++at;
        else if (*at == '<')
            failMalformed(at, "« < » interdit dans une valeur d'attribut");
        else if (*at == '&' && value)
            at = reference(at);
        else if (*at == '&')
            failMalformed(at, "« & » interdit dans la déclaration XML");
        else
            at = character(at);
    }
}

// Passes characters, each checked, up to the terminator; answers where it begins.
const Reader::Byte* Reader::checkedUntil(const Byte* at, std::string_view terminator, const char* what) const
{
    for (;;) {
        // memchr finds the next candidate for the terminator's first byte; every byte before it is
        // checked by the inner loop.
        const Byte* found = static_cast<const Byte*>(std::memchr(at, terminator[0], static_cast<std::size_t>(end_ - at)));
        const Byte* stop = found ? found : end_;
        while (at != stop) {
            // Printable ASCII, tab, line feed and carriage return pass. Any other byte goes to
            // character(), which refuses ASCII control bytes and checks UTF-8.
            if (*at >= 0x20 && *at < 0x80)
                ++at;
            else if (*at == '\t' || *at == '\n' || *at == '\r')
                ++at;
            else
                at = character(at);
        }
        if (!found)
            fail(end_, Kind::incomplete, fmt::format("document coupé dans {}", what));
        if (startsWith(at, end_, terminator))
            return at;
        // With fewer bytes left than the terminator needs, the fault is a cut, not a malformed
        // text.
        if (static_cast<std::size_t>(end_ - at) < terminator.size())
            fail(end_, Kind::incomplete, fmt::format("document coupé dans {}", what));
        // A first byte that does not begin the terminator, such as a single '-' in a comment, is
        // passed, and the search resumes after it.
        ++at;
    }
}

void Reader::expected(const Byte* at, const char* what) const
{
    if (at == end_)
        failCut();
    failMalformed(at, fmt::format("{} attendu", what));
}

// A name read before, from where it starts to the first byte no name holds (it was checked then).
std::string_view Reader::nameFrom(std::uint32_t offset) const
{
    const Byte* start = begin_ + offset;
    const Byte* at = start;
    // This relies on the name having been checked when it was first read: it stops at the first
    // byte that can follow a name in a tag, which is white space, '=', '/' or '>'.
    while (at != end_ && !is(*at, chars::kSpace) && *at != '=' && *at != '/' && *at != '>')
        ++at;
    return std::string_view(reinterpret_cast<const char*>(start), static_cast<std::size_t>(at - start));
}

std::optional<std::string_view> Reader::attribute(std::string_view name) const
{
    // This is a linear search. checkUniqueAttributes may have sorted the offsets, but their order
    // does not change the result.
    for (const std::uint32_t offset : attributes_) {
        if (nameFrom(offset) != name)
            continue;
        // The tag was checked when it was read, so the name is followed by optional spaces, '=',
        // optional spaces and a quote. memchr then finds the same quote at which quoted stopped.
        const Byte* at = spaces(begin_ + offset + name.size());
        at = spaces(at + 1);
        const Byte quoteChar = *at;
        const Byte* value = at + 1;
        const Byte* close = static_cast<const Byte*>(std::memchr(value, quoteChar, static_cast<std::size_t>(end_ - value)));
        return std::string_view(reinterpret_cast<const char*>(value), static_cast<std::size_t>(close - value));
    }
    return std::nullopt;
}

void checkWellFormed(std::string_view document)
{
    // Reading every event checks the whole document; the first fault throws.
    Reader reader(document);
    while (reader.next() != Reader::Event::end) {
    }
}

} // namespace xml
