// The system's smart-card service, over the per-system part of platform/smart_card_system.h.

#include "platform/smart_card.h"

#include "platform/smart_card_system.h"

#include <algorithm>

namespace platform {

namespace {

using namespace pcsc;

// Codes pass through as numbers, so kSuccess and the other constants compare against them
// directly.
Result result(LONG code) { return static_cast<Result>(code); }

// Handles go out to callers as Handle and come back through these casts.
SCARDCONTEXT contextOf(Handle handle) { return static_cast<SCARDCONTEXT>(handle); }
SCARDHANDLE cardOf(Handle handle) { return static_cast<SCARDHANDLE>(handle); }

// Each method makes one pcsc call and keeps no state between calls.
class SystemSmartCardService final : public SmartCardService {
public:
    Result establishContext(Handle& context) override
    {
        SCARDCONTEXT made = 0;
        // context is written whatever the result: 0 unless the call set it.
        const LONG code = SCardEstablishContext(SCARD_SCOPE_USER, nullptr, nullptr, &made);
        context = static_cast<Handle>(made);
        return result(code);
    }

    Result getStatusChange(Handle context, std::uint32_t timeoutMs, const std::string& reader,
                           ReaderState& state) override
    {
        // name must outlive the call, since szReader points into it.
        const std::string name = os::readerNameToSystem(reader);
        os::ReaderState query{};
        query.szReader = name.c_str();
        // Only the current state goes in, and only the event state is read back.
        query.dwCurrentState = state.current;
        const LONG code = os::getStatusChange(contextOf(context), timeoutMs, &query, 1);
        state.event = static_cast<std::uint32_t>(query.dwEventState);
        return result(code);
    }

    Result connect(Handle context, const std::string& reader, Handle& card, std::uint32_t& activeProtocol) override
    {
        SCARDHANDLE made = 0;
        DWORD protocol = 0;
        // The converted name is a temporary that lives until the call returns.
        const LONG code = os::connect(contextOf(context), os::readerNameToSystem(reader).c_str(), SCARD_SHARE_SHARED,
                                      SCARD_PROTOCOL_T0 | SCARD_PROTOCOL_T1, &made, &protocol);
        card = static_cast<Handle>(made);
        activeProtocol = static_cast<std::uint32_t>(protocol);
        return result(code);
    }

    Result beginTransaction(Handle card) override { return result(SCardBeginTransaction(cardOf(card))); }

    Result endTransaction(Handle card) override
    {
        return result(SCardEndTransaction(cardOf(card), SCARD_UNPOWER_CARD));
    }

    Result disconnect(Handle card) override { return result(SCardDisconnect(cardOf(card), SCARD_UNPOWER_CARD)); }

    Result transmit(Handle card, std::uint32_t protocol, std::span<const std::uint8_t> command,
                    std::vector<std::uint8_t>& response) override
    {
        // length goes in as the buffer's size and comes back as the bytes written.
        DWORD length = static_cast<DWORD>(response.size());
        // Any protocol other than T=0 is sent with the T=1 header.
        const LONG code =
            SCardTransmit(cardOf(card), protocol == kProtocolT0 ? SCARD_PCI_T0 : SCARD_PCI_T1, command.data(),
                          static_cast<DWORD>(command.size()), nullptr, response.data(), &length);
        // The response is cut to what was written, never grown past the buffer; on failure it is
        // emptied.
        response.resize(code == SCARD_S_SUCCESS ? std::min<std::size_t>(length, response.size()) : 0);
        return result(code);
    }

    Result releaseContext(Handle context) override { return result(SCardReleaseContext(contextOf(context))); }

    // Asked twice: the size, then the names; a service with no reader says so either time.
    Result listReaders(Handle context, std::vector<std::string>& readers) override
    {
        readers.clear();
        DWORD length = 0;
        // Without a buffer, the call only reports the length the list needs.
        LONG code = os::listReaders(contextOf(context), nullptr, nullptr, &length);
        if (code == SCARD_E_NO_READERS_AVAILABLE)
            return kSuccess;
        if (code != SCARD_S_SUCCESS)
            return result(code);
        std::vector<char> names(length);
        // The list can change between the two calls; a shorter answer is cut below.
        code = os::listReaders(contextOf(context), nullptr, names.data(), &length);
        if (code == SCARD_E_NO_READERS_AVAILABLE)
            return kSuccess;
        if (code != SCARD_S_SUCCESS)
            return result(code);
        // readerNames then reads only bytes within the buffer, even if the service reported more.
        names.resize(std::min<std::size_t>(length, names.size()));
        // Each name is turned into UTF-8 in the order the service lists it.
        for (const std::string& name : pcsc::readerNames(names))
            readers.push_back(os::readerNameToUtf8(name));
        return kSuccess;
    }

    std::optional<std::string> errorText(Result code) override { return os::pcscErrorText(static_cast<LONG>(code)); }
};

} // namespace

SmartCardService& systemSmartCardService()
{
    // One service for the process, built on the first call.
    static SystemSmartCardService service;
    return service;
}

} // namespace platform
