#pragma once
// pcsc-lite: the plain calls, reader names in UTF-8 as they are.

#include <winscard.h>

#include <optional>
#include <string>
#include <string_view>

namespace platform::os {

using ReaderState = SCARD_READERSTATE;
inline const auto getStatusChange = SCardGetStatusChange;
inline const auto connect = SCardConnect;
inline const auto listReaders = SCardListReaders;

inline std::string readerNameToSystem(const std::string& utf8) { return utf8; }
inline std::string readerNameToUtf8(const std::string& name) { return name; }

inline std::optional<std::string> pcscErrorText(LONG code)
{
    const char* text = pcsc_stringify_error(code);
    // pcsc-lite makes up a text for codes it does not know; that text says no more than the code.
    if (!text || std::string_view(text).starts_with("Unknown error"))
        return std::nullopt;
    return std::string(text);
}

} // namespace platform::os
