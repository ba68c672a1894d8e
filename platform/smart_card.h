#pragma once
// The smart-card service (PC/SC): winscard on Windows, pcsc-lite elsewhere. Each operation is one call
// of the service and answers the service's own result code, so that the caller decides what a failure
// means; a test stands in for the whole service.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace platform {

namespace pcsc {

using Result = std::uint32_t;
using Handle = std::uintptr_t; // a context or a card, 0 for none

// Result codes and flags the caller looks at; both services use the same values.
constexpr Result kSuccess = 0;
constexpr Result kUnknownReader = 0x80100009;
constexpr Result kTimeout = 0x8010000A;

constexpr std::uint32_t kStateUnaware = 0x0000;
constexpr std::uint32_t kStateUnknown = 0x0004;
constexpr std::uint32_t kStatePresent = 0x0020;

constexpr std::uint32_t kProtocolT0 = 0x0001;

// One reader's state: `current` is what the caller last saw, `event` what the service reports.
struct ReaderState {
    std::uint32_t current = kStateUnaware;
    std::uint32_t event = kStateUnaware;
};

// The names of the service's reader list: NUL-terminated names ending with an empty one. Read within the
// bytes the service said it wrote, whether or not they end as they should.
std::vector<std::string> readerNames(std::span<const char> list);

} // namespace pcsc

class SmartCardService {
public:
    virtual ~SmartCardService() = default;

    // A context of user scope.
    virtual pcsc::Result establishContext(pcsc::Handle& context) = 0;
    // Waits at most `timeoutMs` for the reader's state to differ from `state.current`; writes `state.event`.
    virtual pcsc::Result getStatusChange(pcsc::Handle context, std::uint32_t timeoutMs, const std::string& reader,
                                         pcsc::ReaderState& state) = 0;
    // Shared mode, T=0 or T=1; writes the card and the protocol chosen.
    virtual pcsc::Result connect(pcsc::Handle context, const std::string& reader, pcsc::Handle& card,
                                 std::uint32_t& activeProtocol) = 0;
    virtual pcsc::Result beginTransaction(pcsc::Handle card) = 0;
    // Both leave the card unpowered.
    virtual pcsc::Result endTransaction(pcsc::Handle card) = 0;
    virtual pcsc::Result disconnect(pcsc::Handle card) = 0;
    // Sends `command` with the protocol's header. `response` comes in sized to the receive buffer and
    // goes out cut to what the card answered.
    virtual pcsc::Result transmit(pcsc::Handle card, std::uint32_t protocol, std::span<const std::uint8_t> command,
                                  std::vector<std::uint8_t>& response) = 0;
    virtual pcsc::Result releaseContext(pcsc::Handle context) = 0;
    // The names of the readers the service knows, in UTF-8; none listed is success with an empty list.
    virtual pcsc::Result listReaders(pcsc::Handle context, std::vector<std::string>& readers) = 0;
    // The system's text for a result code, in its default language; none when it has none.
    virtual std::optional<std::string> errorText(pcsc::Result result) = 0;
};

// The system's service.
SmartCardService& systemSmartCardService();

} // namespace platform
