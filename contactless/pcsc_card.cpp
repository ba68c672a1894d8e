/*
 * Wraps the PC/SC service for one card: a context, a wait for a card that stays put, an exclusive
 * connection and transmissions. Each failed call is raised as std::runtime_error naming the call
 * and its code. Everything goes through PcscSystem, so the service, clock, sleep and console can
 * be replaced. The context must be established before waiting or connecting. Handles are zero when
 * not held, and releasing skips them.
 */
#include "contactless/pcsc_card.h"

#include <fmt/format.h>

#include <algorithm>
#include <iostream>
#include <stdexcept>
#include <thread>
#include <utility>

namespace contactless {

namespace pcsc = platform::pcsc;

namespace {

// Each status call waits at most this long, so the overall time-out is checked about every quarter
// second.
constexpr std::uint32_t kWaitSliceMs = 250;
constexpr std::chrono::milliseconds kSettleDelay{100};
// Leaves room for 256 data bytes and two status bytes.
constexpr std::size_t kReceiveBufferSize = 258;

bool cardPresent(const pcsc::ReaderState& state) { return (state.event & pcsc::kStatePresent) != 0; }

} // namespace

PcscSystem PcscSystem::real()
{
    return {platform::systemSmartCardService(), [] { return std::chrono::steady_clock::now(); },
            [](std::chrono::milliseconds pause) { std::this_thread::sleep_for(pause); }, std::cout};
}

PcscCard::PcscCard(PcscSystem system) : system_(std::move(system)) {}

PcscCard::~PcscCard() { releaseAll(); }

void PcscCard::check(std::string_view call, pcsc::Result result) const
{
    if (result == pcsc::kSuccess)
        return;
    std::string message = fmt::format("{} failed: 0x{:x}", call, result);
    // The service's own text for the code is appended when it has one.
    if (const auto text = system_.service.errorText(result))
        message += " - " + *text;
    throw std::runtime_error(message);
}

// pcsc-lite does not fail on a reader it does not know: it says so in the state.
void PcscCard::checkKnown(const pcsc::ReaderState& state) const
{
    if (state.event & pcsc::kStateUnknown)
        check("SCardGetStatusChange", pcsc::kUnknownReader);
}

void PcscCard::establishContext()
{
    const pcsc::Result result = system_.service.establishContext(context_);
    // A failed call leaves nothing to release, so the handle is zeroed before the throw.
    if (result != pcsc::kSuccess)
        context_ = 0;
    check("SCardEstablishContext", result);
}

// The reader's state now, whatever was seen before. A time-out only means nothing is to be reported.
pcsc::ReaderState PcscCard::currentState(const std::string& reader)
{
    pcsc::ReaderState state;
    const pcsc::Result result = system_.service.getStatusChange(context_, 0, reader, state);
    // With a zero wait, kTimeout means no change to report, not a failure.
    if (result != pcsc::kTimeout)
        check("SCardGetStatusChange", result);
    checkKnown(state);
    return state;
}

bool PcscCard::waitForCard(const std::string& reader, std::int32_t timeoutMs)
{
    const auto start = system_.now();
    // A negative time-out counts as zero: the state is still read once, and with no card present
    // the wait ends at once.
    const std::chrono::milliseconds timeout(std::max<std::int32_t>(timeoutMs, 0));
    pcsc::ReaderState state = currentState(reader);
    for (;;) {
        while (!cardPresent(state)) {
            if (system_.now() - start >= timeout)
                return false;
            // The state last seen becomes the reference, so the next call returns on a change or
            // after one slice.
            state.current = state.event;
            const pcsc::Result result = system_.service.getStatusChange(context_, kWaitSliceMs, reader, state);
            if (result != pcsc::kTimeout)
                check("SCardGetStatusChange", result);
            checkKnown(state);
        }
        // A card that is only passing by is not read.
        system_.sleep(kSettleDelay);
        // The card is checked again after 100 ms. If it has gone, waiting resumes against the same
        // overall time-out.
        state = currentState(reader);
        if (cardPresent(state))
            return true;
    }
}

void PcscCard::connect(const std::string& reader)
{
    // A card held from an earlier connect is released first.
    releaseCard();
    const pcsc::Result connected = system_.service.connect(context_, reader, card_, activeProtocol_);
    if (connected != pcsc::kSuccess)
        card_ = 0;
    check("SCardConnect", connected);
    // Any protocol other than T=0 is reported as T=1.
    system_.console << "Connecté avec protocole T=" << (activeProtocol_ == pcsc::kProtocolT0 ? 0 : 1) << '\n'
                    << std::flush;
    // If the transaction cannot begin, the connection stays open until releaseCard or the
    // destructor.
    check("SCardBeginTransaction", system_.service.beginTransaction(card_));
    system_.console << "Transaction exclusive ouverte\n" << std::flush;
}

Apdu PcscCard::transmit(const Apdu& command)
{
    Apdu response(kReceiveBufferSize);
    check("SCardTransmit", system_.service.transmit(card_, activeProtocol_, command, response));
    return response;
}

void PcscCard::releaseCard() noexcept
{
    // The results of ending the transaction and disconnecting are ignored, so releasing never
    // throws.
    if (card_ == 0)
        return;
    system_.service.endTransaction(card_);
    system_.service.disconnect(card_);
    card_ = 0;
}

void PcscCard::releaseAll() noexcept
{
    releaseCard();
    if (context_ != 0) {
        system_.service.releaseContext(context_);
        context_ = 0;
    }
}

} // namespace contactless
