#include "contactless/apcv_file.h"

#include "log/logger.h"

#include <fmt/format.h>

#include <stdexcept>
#include <string_view>

namespace contactless {

namespace {

// AID D2 50 00 00 02 followed by "APCV".
const Apdu kSelectApplication = {0x00, 0xA4, 0x04, 0x0C, 0x09, 0xD2, 0x50, 0x00, 0x00, 0x02, 'A', 'P', 'C', 'V'};
const Apdu kSelectFile = {0x00, 0xA4, 0x02, 0x00, 0xEF};

constexpr std::uint8_t kFirstExpectedLength = 255;
// P1 carries seven bits of the offset's high byte: beyond this offset READ BINARY cannot address the file.
constexpr std::size_t kLastOffset = 0x7FFF;

struct Status {
    std::uint8_t sw1;
    std::uint8_t sw2;

    bool is(std::uint8_t first, std::uint8_t second) const { return sw1 == first && sw2 == second; }
    std::string text() const { return fmt::format("{:02X} {:02X}", sw1, sw2); }
};

// The status bytes ending the response; a response without them fails the step.
Status statusOf(const Apdu& response, std::string_view failure)
{
    if (response.size() < 2)
        throw std::runtime_error(fmt::format("{}: réponse trop courte ({} octet)", failure, response.size()));
    return {response[response.size() - 2], response[response.size() - 1]};
}

bool accepted(Status status) { return status.is(0x90, 0x00) || status.sw1 == 0x61; }

// The card within the reading's limits: each command is counted and sent only while time is left.
class BoundedCard {
public:
    BoundedCard(const Transmit& transmit, const MonotonicClock& now, ReadLimits limits)
        : transmit_(transmit), now_(now), limits_(limits), start_(now())
    {
    }

    // `failure` names the step in the error a reached limit raises.
    Apdu send(const Apdu& command, std::string_view failure)
    {
        if (sent_ >= limits_.commands)
            throw std::runtime_error(fmt::format("{}: lecture arrêtée après {} commandes", failure, sent_));
        if (now_() - start_ >= limits_.time)
            throw std::runtime_error(fmt::format("{}: lecture arrêtée après {} s", failure,
                                                 std::chrono::duration<double>(limits_.time).count()));
        ++sent_;
        return transmit_(command);
    }

private:
    const Transmit& transmit_;
    const MonotonicClock& now_;
    ReadLimits limits_;
    std::chrono::steady_clock::time_point start_;
    std::size_t sent_ = 0;
};

void select(BoundedCard& card, const Apdu& command, std::string_view step, std::string_view selected)
{
    const std::string failure = fmt::format("{} échoué", step);
    const Status status = statusOf(card.send(command, failure), failure);
    if (!accepted(status))
        throw std::runtime_error(fmt::format("{}: SW={}", failure, status.text()));
    logger::info("{}", selected);
}

Apdu readBinaryCommand(std::size_t offset, std::uint8_t expected)
{
    return {0x00, 0xB0, static_cast<std::uint8_t>((offset / 256) & 0x7F), static_cast<std::uint8_t>(offset % 256),
            expected};
}

std::string readBinary(BoundedCard& card)
{
    std::string content;
    std::size_t offset = 0;
    std::uint8_t expected = kFirstExpectedLength;
    for (;;) {
        const std::string failure = fmt::format("READ BINARY échoué à offset {}", offset);
        if (offset > kLastOffset)
            throw std::runtime_error(fmt::format("{}: offset au-delà de {}", failure, kLastOffset));
        const Apdu command = readBinaryCommand(offset, expected);
        logger::info("NFC:READ P1={} P2={} Ne={}", command[2], command[3], expected);
        const Apdu response = card.send(command, failure);
        const Status status = statusOf(response, failure);
        const std::size_t received = response.size() - 2;
        logger::info("NFC:RCV {} SW1={} SW2={}", received, status.sw1, status.sw2);

        if (status.is(0x90, 0x00)) {
            content.append(response.begin(), response.begin() + static_cast<std::ptrdiff_t>(received));
            if (received < expected)
                break;
            offset += received;
        } else if (status.sw1 == 0x6C && status.sw2 != 0 && status.sw2 != expected) {
            // The card names the length it has; asking again for the same one would never end.
            expected = status.sw2;
        } else if (status.is(0x62, 0x82)) {
            // ISO 7816-4's end of file reached before Ne bytes: what came is valid and is the file's end.
            content.append(response.begin(), response.begin() + static_cast<std::ptrdiff_t>(received));
            break;
        } else if (status.is(0x6B, 0x00)) {
            break;
        } else {
            throw std::runtime_error(fmt::format("{}: SW={}", failure, status.text()));
        }
    }
    logger::info("NFC:Lecture terminée : {} octets", content.size());
    return content;
}

} // namespace

std::string readApcvFile(const Transmit& transmit, const MonotonicClock& now, ReadLimits limits)
{
    BoundedCard card(transmit, now, limits);
    select(card, kSelectApplication, "SELECT APPLICATION", "NFC:Application sélectionnée");
    select(card, kSelectFile, "SELECT FILE", "NFC:Fichier sélectionné");
    return readBinary(card);
}

} // namespace contactless
