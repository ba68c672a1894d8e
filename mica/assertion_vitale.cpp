/*
 * Builds the unsigned SAML assertion about a Vitale card into a caller's fixed buffer.
 * createAssertionVitale gathers the current time, a fresh "_"-prefixed identifier and the serial
 * number from MICA's presence check. buildAssertionVitale then appends the fixed tags and pieces
 * through CallerBuffer, which keeps counting the size needed after the text stops fitting. The
 * factory attribute is formatted from MICA's version text, and its code decides whether the end
 * tags follow. An overflow anywhere replaces whatever code was reached with kAssertionTooLong and
 * leaves the empty text.
 */
#include "mica/assertion_vitale.h"

#include "core/seams.h"
#include "log/logger.h"
#include "mica/binding.h"
#include "mica/mica_api.h"
#include "utils/time.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <system_error>

namespace mica {

namespace {

constexpr std::size_t kNameIdLength = 12;
// The longest attribute is 85 fixed characters plus a version of at most 15 (boundedText over 16
// bytes), so 100 characters and the NUL, and snprintf never cuts it.
constexpr std::size_t kAttributeBufferSize = 131;

// Appends pieces to the caller's buffer, always NUL-terminated, never beyond its end. Once a piece does
// not fit, nothing more is written and the text needed is only counted.
class CallerBuffer {
public:
    // Terminating at once means an assertion that appends nothing still leaves the empty text; a
    // zero-sized span receives no write at all.
    explicit CallerBuffer(std::span<char> output) : output_(output) { terminate(); }

    void append(std::string_view piece)
    {
        // Counted before the check, so needed() covers the refused piece and every later one.
        needed_ += piece.size();
        // A piece is copied whole or not at all. With 10 bytes, 6 used and a 4-byte piece, needed_
        // becomes 10 and the piece is refused, since it and the NUL would take 11 bytes. A 3-byte
        // piece makes needed_ 9 and is copied, with the NUL at index 9.
        if (overflowed())
            return;
        std::memcpy(output_.data() + used_, piece.data(), piece.size());
        used_ += piece.size();
        terminate();
    }

    // Uses >= because the NUL needs one byte: needed_ equal to the size is one byte too many.
    // Since needed_ only grows, once true it stays true.
    bool overflowed() const { return needed_ >= output_.size(); }
    // Bytes the whole text needs, with its NUL.
    std::size_t needed() const { return needed_ + 1; }

    // Only used_ is reset: needed_ is kept, so overflowed() and needed() still report the failure
    // after the text is emptied.
    void clear()
    {
        used_ = 0;
        terminate();
    }

private:
    // While nothing has overflowed, used_ stays below the size, so the guard matters only for a
    // zero-sized buffer.
    void terminate()
    {
        if (used_ < output_.size())
            output_[used_] = '\0';
    }

    std::span<char> output_;
    std::size_t used_ = 0;
    std::size_t needed_ = 0;
};

// Stops at the first NUL or after `size` bytes, whichever comes first, so a buffer filled without
// a NUL gives at most `size` characters.
std::string boundedText(const char* buffer, std::size_t size) { return std::string(buffer, strnlen(buffer, size)); }

// Appends the attribute naming MICA's version and answers MICA's version code, or the allocation failure
// (then nothing is appended).
std::uint16_t appendFactoryAttribute(CallerBuffer& text, const VersionReader& readVersion)
{
    // With nothrow new, a failed allocation gives null instead of throwing; the unique_ptr frees
    // the block on every return.
    const std::unique_ptr<char[]> attribute(new (std::nothrow) char[kAttributeBufferSize]);
    if (!attribute) {
        logger::printfLine(logger::PrintfLevel::error, "Probleme d allocation memoire");
        return kAllocationFailure;
    }
    char version[kVersionBufferSize] = {};
    // The version is formatted even when the code is non-zero; the zeroed buffer then gives
    // "MICA_" and whatever MICA wrote, possibly nothing.
    const std::uint16_t code = readVersion(version);
    const std::string versionText = boundedText(version, sizeof version);
    std::snprintf(attribute.get(), kAttributeBufferSize,
                  "<Attribute Name=\"%s\"><AttributeValue>%s_%s</AttributeValue></Attribute>", "AssertionFactory",
                  "MICA", versionText.c_str());
    // May be refused when it does not fit; its length is still counted.
    text.append(attribute.get());
    logger::printfLine(logger::PrintfLevel::debug, "AttributeStatement numero %i ajoute", 1);
    return code;
}

} // namespace

// "123456789" becomes "000123456789"; a 14-character "ABCDEFGHIJKLMN" becomes "CDEFGHIJKLMN"; an
// empty serial becomes twelve zeros.
std::string normaliseNameId(std::string_view serial)
{
    if (serial.size() >= kNameIdLength)
        return std::string(serial.substr(serial.size() - kNameIdLength));
    return std::string(kNameIdLength - serial.size(), '0') + std::string(serial);
}

std::string genereUUID()
{
    std::string id;
    // Only std::system_error is caught: its code is logged and the identifier stays empty. Any
    // other exception reaches the caller.
    try {
        const std::string uuid = core::newUuid();
        id = "_" + uuid;
    } catch (const std::system_error& e) {
        logger::printfLine(logger::PrintfLevel::error, "Erreur lors de _CFGenerateUUID : %d \n", e.code().value());
    }
    logger::printfLine(logger::PrintfLevel::trace, "genereUUID(id) => %s\n", id.c_str());
    return id;
}

std::uint16_t buildAssertionVitale(const AssertionPieces& pieces, std::span<char> output,
                                   const VersionReader& readVersion)
{
    logger::printfLine(logger::PrintfLevel::debug, "buildAssertionVitale start ...");
    logger::printfLine(logger::PrintfLevel::debug, "Issuer : %s", pieces.issuer.c_str());
    CallerBuffer text(output);
    // Every piece is appended even after an overflow, because append keeps counting, so the error
    // log can report the full size needed.
    text.append("<Assertion xmlns=\"urn:oasis:names:tc:SAML:2.0:assertion\" ID=\"");
    text.append(pieces.id);
    text.append("\" IssueInstant=\"");
    text.append(pieces.issueInstant);
    text.append("\" Version=\"2.0\">");
    text.append("<Issuer>");
    text.append(pieces.issuer);
    text.append("</Issuer>");
    const std::string nameId = normaliseNameId(pieces.serial);
    logger::printfLine(logger::PrintfLevel::debug, "NameID : %s", nameId.c_str());
    text.append("<Subject><NameID NameQualifier=\"VITALE\">");
    text.append(nameId);
    text.append("</NameID></Subject><AttributeStatement>");

    std::uint16_t code = appendFactoryAttribute(text, readVersion);
    // The end tags follow only a zero code, so a failing version read leaves the
    // AttributeStatement and Assertion open in the buffer.
    if (code == 0)
        text.append("</AttributeStatement></Assertion>");
    // Checked last, so an overflow outranks the version code: a failed version read in a too-small
    // buffer answers kAssertionTooLong.
    if (text.overflowed()) {
        logger::printfLine(logger::PrintfLevel::error,
                           "Assertion Vitale trop longue pour le tampon de sortie : %zu octets nécessaires, %zu "
                           "disponibles",
                           text.needed(), output.size());
        text.clear();
        code = kAssertionTooLong;
    }
    logger::printfLine(logger::PrintfLevel::debug, "buildAssertionVitale end ...");
    return code;
}

std::uint16_t createAssertionVitale(const std::string& resource, const std::string& issuer, std::span<char> output)
{
    // Zeroed, so the presence check is asked for the serial of the card present. Its code and
    // state are ignored: when MICA writes nothing, the serial stays empty and the NameID is twelve
    // zeros.
    char serial[kSerialBufferSize] = {};
    const std::string issueInstant = utils::utcMillisecondsText(core::now());
    const std::string id = genereUUID();
    // The caller checked the card just before; only the serial number matters here.
    unsigned char state = 0;
    MICA_ControlePresenceCarteVitale(resource.c_str(), serial, &state);
    // MICA_LireVersion goes through the wrapper, so a missing MICA gives kNotAvailable as the code
    // and no end tags.
    const std::uint16_t code = buildAssertionVitale({issuer, id, issueInstant, boundedText(serial, sizeof serial)},
                                                    output, MICA_LireVersion);
    logger::printfLine(logger::PrintfLevel::debug, "createAssertionVitale end ...");
    return code;
}

} // namespace mica
