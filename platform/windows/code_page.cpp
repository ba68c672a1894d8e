#include "platform/code_page.h"

#include "platform/windows/text.h"

#include <windows.h>

namespace platform {

std::string folderArgument(const std::filesystem::path& folder)
{
    const std::wstring wide = folder.wstring();
    std::string narrow;
    if (!wide.empty()) {
        const int size = WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                             nullptr, nullptr);
        narrow.resize(static_cast<size_t>(size));
        WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), narrow.data(), size, nullptr,
                            nullptr);
    }
    return narrow + '\\';
}

std::string codePageToUtf8(std::string_view text)
{
    if (text.empty())
        return {};
    const int size = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(size), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
    return windows::narrow(wide);
}

} // namespace platform
