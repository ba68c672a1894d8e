#pragma once
// winscard: the "A" calls, reader names in the system code page, result texts from the system's messages.

#include "platform/code_page.h"
#include "platform/windows/text.h"

#include <windows.h>
#include <winscard.h>

#include <optional>
#include <string>

namespace platform::os {

using ReaderState = SCARD_READERSTATEA;
inline const auto getStatusChange = SCardGetStatusChangeA;
inline const auto connect = SCardConnectA;
inline const auto listReaders = SCardListReadersA;

// Reader names reach the "A" functions in the system code page.
inline std::string readerNameToSystem(const std::string& utf8) { return windows::codePageText(windows::widen(utf8)); }
inline std::string readerNameToUtf8(const std::string& name) { return codePageToUtf8(name); }

inline std::optional<std::string> pcscErrorText(LONG code)
{
    std::optional<std::string> text = windows::systemMessage(static_cast<DWORD>(code));
    // System messages end with a line break.
    while (text && !text->empty() && (text->back() == '\n' || text->back() == '\r' || text->back() == ' '))
        text->pop_back();
    return text;
}

} // namespace platform::os
