/*
 * Converts text from the system's ANSI code page to narrow text, and gives a folder as a narrow
 * argument that ends in a backslash.
 */
#include "platform/code_page.h"

#include "platform/windows/text.h"

#include <windows.h>

namespace platform {

std::string folderArgument(const std::filesystem::path& folder) { return windows::narrowFileName(folder) + '\\'; }

std::string codePageToUtf8(std::string_view text)
{
    if (text.empty())
        return {};
    // With no buffer, the call only measures and answers the UTF-16 length needed.
    const int size = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(size), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
    return windows::narrow(wide);
}

} // namespace platform
