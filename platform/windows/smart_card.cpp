/*
 * Implements the smart-card service over the Windows winscard "A" functions. Each method casts the
 * service's opaque Handle to the winscard context or card handle and hands back the PC/SC code
 * unchanged as a Result. Reader names go in as UTF-8 and are converted to the system code page,
 * and names read back are converted to UTF-8 again. A context from establishContext is what
 * getStatusChange, connect, listReaders and releaseContext take, and a card handle from connect is
 * what the transaction, transmit and disconnect calls take.
 */
#include "platform/smart_card.h"

#include "platform/code_page.h"
#include "platform/windows/text.h"

#include <windows.h>
#include <winscard.h>

#include <algorithm>

namespace platform {

namespace {

using namespace pcsc;

// Result values are the PC/SC codes themselves, so any winscard code, success or error, passes
// through unchanged.
Result result(LONG code) { return static_cast<Result>(code); }

// Handle carries either a context or a card handle; the caller must pass the kind the method
// expects, since the casts cannot tell them apart.
SCARDCONTEXT contextOf(Handle handle) { return static_cast<SCARDCONTEXT>(handle); }
SCARDHANDLE cardOf(Handle handle) { return static_cast<SCARDHANDLE>(handle); }

// Reader names reach the ANSI functions in the system code page.
std::string codePageText(const std::string& utf8) { return windows::codePageText(windows::widen(utf8)); }

class WinSCard final : public SmartCardService {
public:
    // The handle is written even when the call fails, in which case it holds 0.
    Result establishContext(Handle& context) override
    {
        SCARDCONTEXT made = 0;
        const LONG code = SCardEstablishContext(SCARD_SCOPE_USER, nullptr, nullptr, &made);
        context = static_cast<Handle>(made);
        return result(code);
    }

    // Watches one reader: the caller's known state goes in as dwCurrentState, and the event state
    // is copied out whether the call succeeded or timed out.
    Result getStatusChange(Handle context, std::uint32_t timeoutMs, const std::string& reader,
                           ReaderState& state) override
    {
        // The converted name must stay alive for the whole call, because query.szReader points
        // into it.
        const std::string name = codePageText(reader);
        SCARD_READERSTATEA query{};
        query.szReader = name.c_str();
        query.dwCurrentState = state.current;
        const LONG code = SCardGetStatusChangeA(contextOf(context), timeoutMs, &query, 1);
        state.event = static_cast<std::uint32_t>(query.dwEventState);
        return result(code);
    }

    // Opens the card in shared mode, accepting T=0 or T=1, and reports the protocol the reader
    // chose.
    Result connect(Handle context, const std::string& reader, Handle& card, std::uint32_t& activeProtocol) override
    {
        SCARDHANDLE made = 0;
        DWORD protocol = 0;
        const LONG code = SCardConnectA(contextOf(context), codePageText(reader).c_str(), SCARD_SHARE_SHARED,
                                        SCARD_PROTOCOL_T0 | SCARD_PROTOCOL_T1, &made, &protocol);
        card = static_cast<Handle>(made);
        activeProtocol = static_cast<std::uint32_t>(protocol);
        return result(code);
    }

    Result beginTransaction(Handle card) override { return result(SCardBeginTransaction(cardOf(card))); }

    // The card is powered down when the transaction ends and again on disconnect.
    Result endTransaction(Handle card) override
    {
        return result(SCardEndTransaction(cardOf(card), SCARD_UNPOWER_CARD));
    }

    Result disconnect(Handle card) override { return result(SCardDisconnect(cardOf(card), SCARD_UNPOWER_CARD)); }

    // The response's size on entry is the receive buffer's capacity. For example, a 258-byte
    // buffer that receives a 2-byte status shrinks to 2. Any protocol other than kProtocolT0 is
    // sent with the T=1 header.
    Result transmit(Handle card, std::uint32_t protocol, std::span<const std::uint8_t> command,
                    std::vector<std::uint8_t>& response) override
    {
        DWORD length = static_cast<DWORD>(response.size());
        const LONG code =
            SCardTransmit(cardOf(card), protocol == kProtocolT0 ? SCARD_PCI_T0 : SCARD_PCI_T1, command.data(),
                          static_cast<DWORD>(command.size()), nullptr, response.data(), &length);
        // On failure the response is emptied, so no stale bytes are left.
        response.resize(code == SCARD_S_SUCCESS ? std::min<std::size_t>(length, response.size()) : 0);
        return result(code);
    }

    Result releaseContext(Handle context) override { return result(SCardReleaseContext(contextOf(context))); }

    // Uses the two-call pattern: the first call sizes the buffer and the second fills it. No
    // readers counts as success with an empty list at either step.
    Result listReaders(Handle context, std::vector<std::string>& readers) override
    {
        readers.clear();
        DWORD length = 0;
        LONG code = SCardListReadersA(contextOf(context), nullptr, nullptr, &length);
        if (code == SCARD_E_NO_READERS_AVAILABLE)
            return kSuccess;
        if (code != SCARD_S_SUCCESS)
            return result(code);
        std::vector<char> names(length);
        code = SCardListReadersA(contextOf(context), nullptr, names.data(), &length);
        if (code == SCARD_E_NO_READERS_AVAILABLE)
            return kSuccess;
        if (code != SCARD_S_SUCCESS)
            return result(code);
        // The second call may report fewer characters than were allocated; the buffer is cut to
        // that count before it is split into names.
        names.resize(std::min<std::size_t>(length, names.size()));
        for (const std::string& name : pcsc::readerNames(names))
            readers.push_back(codePageToUtf8(name));
        return kSuccess;
    }

    // The system allocates the message buffer, which LocalFree releases once it has been copied.
    std::optional<std::string> errorText(Result code) override
    {
        wchar_t* text = nullptr;
        const DWORD length =
            FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
        if (length == 0 || !text)
            return std::nullopt;
        std::wstring wide(text, length);
        LocalFree(text);
        // System messages end with a line break.
        while (!wide.empty() && (wide.back() == L'\n' || wide.back() == L'\r' || wide.back() == L' '))
            wide.pop_back();
        return windows::narrow(wide);
    }
};

} // namespace

// The single service instance is created on first use and lives until the process ends.
SmartCardService& systemSmartCardService()
{
    static WinSCard service;
    return service;
}

} // namespace platform
