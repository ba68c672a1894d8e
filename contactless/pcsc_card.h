#pragma once
// A card on a PC/SC reader, reached through the smart-card service for the length of one command: the
// context and the card are released by the destructor, whatever happened. Failed calls throw
// std::runtime_error "<call> failed: 0x<code>", followed by " - <system text>" when the system has one.

#include "contactless/apcv_file.h"
#include "platform/smart_card.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>

namespace contactless {

// What the card talks to: the service, the monotonic clock and pause of the wait, and the standard
// output that hears of the connection. Tests hand in their own.
struct PcscSystem {
    platform::SmartCardService& service;
    std::function<std::chrono::steady_clock::time_point()> now;
    std::function<void(std::chrono::milliseconds)> sleep;
    std::ostream& console;

    static PcscSystem real();
};

class PcscCard {
public:
    explicit PcscCard(PcscSystem system);
    ~PcscCard();
    PcscCard(const PcscCard&) = delete;
    PcscCard& operator=(const PcscCard&) = delete;

    void establishContext();
    // True once a card stays in the reader, false when none came within `timeoutMs`.
    bool waitForCard(const std::string& reader, std::int32_t timeoutMs);
    // Connects to the card (releasing any previous one) and opens a transaction.
    void connect(const std::string& reader);
    Apdu transmit(const Apdu& command);
    // Ends the transaction and disconnects, leaving the card unpowered; a failure there is not acted upon.
    void releaseCard() noexcept;
    void releaseAll() noexcept;

private:
    platform::pcsc::ReaderState currentState(const std::string& reader);
    void check(std::string_view call, platform::pcsc::Result result) const;
    void checkKnown(const platform::pcsc::ReaderState& state) const;

    PcscSystem system_;
    platform::pcsc::Handle context_ = 0;
    platform::pcsc::Handle card_ = 0;
    std::uint32_t activeProtocol_ = 0; // T=0 when kProtocolT0, T=1 otherwise
};

} // namespace contactless
