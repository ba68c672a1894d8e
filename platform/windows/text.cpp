/*
 * Converts text between UTF-16 and either UTF-8 or the ANSI code page through the Windows
 * conversion calls. Each conversion makes a sizing call, then a filling call into a string of that
 * size. narrowFileName tries the ANSI form first and falls back to the path's short name when
 * characters were replaced. systemMessage fetches the system's text for an error code and returns
 * it as UTF-8.
 */
#include "platform/windows/text.h"

#include <windows.h>

namespace platform::windows {

namespace {

// WideCharToMultiByte into a string; `lossy` tells whether a character had to be replaced.
std::string fromWide(UINT codePage, const std::wstring& wide, BOOL* lossy)
{
    // Empty input returns at once. A failed sizing call returns 0, which also gives an empty
    // string.
    if (wide.empty())
        return {};
    const int size =
        WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, lossy);
    std::string out(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), out.data(), size, nullptr, lossy);
    return out;
}

} // namespace

// UTF-8 is passed a null `lossy`, since the default-character flag must be null for that code
// page.
std::string narrow(const std::wstring& wide) { return fromWide(CP_UTF8, wide, nullptr); }

std::wstring widen(const std::string& utf8)
{
    if (utf8.empty())
        return {};
    int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), size);
    return out;
}

// Whether characters were replaced is asked for here but not reported.
std::string codePageText(const std::wstring& wide)
{
    BOOL lossy = FALSE;
    return fromWide(CP_ACP, wide, &lossy);
}

std::string narrowFileName(const std::filesystem::path& path)
{
    const std::wstring& wide = path.native();
    BOOL lossy = FALSE;
    std::string text = fromWide(CP_ACP, wide, &lossy);
    if (!lossy)
        return text;
    // Short names are plain ASCII where the volume keeps them.
    const DWORD size = GetShortPathNameW(wide.c_str(), nullptr, 0);
    if (size == 0)
        return text;
    std::wstring shortName(size, L'\0');
    const DWORD length = GetShortPathNameW(wide.c_str(), shortName.data(), size);
    // A length at or above the buffer size means the name did not fit; the lossy ANSI text is then
    // returned.
    if (length == 0 || length >= size)
        return text;
    shortName.resize(length);
    return fromWide(CP_ACP, shortName, &lossy);
}

std::optional<std::string> systemMessage(unsigned long code)
{
    wchar_t* text = nullptr;
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    if (length == 0 || !text)
        return std::nullopt;
    std::wstring wide(text, length);
    LocalFree(text);
    return narrow(wide);
}

} // namespace platform::windows
