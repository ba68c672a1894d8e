/*
 * Wrappers that pass file reads and writes to the platform layer and convert paths to and from
 * UTF-8 through std::u8string, so that the platform's narrow encoding plays no part.
 */
#include "utils/file.h"

#include "platform/file_access.h"

#include <limits>

namespace utils {

std::optional<std::string> readFile(const std::filesystem::path& path)
{
    // The largest limit less one, so that the limit + 1 bytes that readFileUpTo may return still
    // fit in a size_t.
    return readFileUpTo(path, std::numeric_limits<std::size_t>::max() - 1);
}

std::optional<std::string> readFileUpTo(const std::filesystem::path& path, std::size_t limit)
{
    std::string content;
    // A true result from the platform read means it failed, and whatever was put into `content` is
    // dropped.
    if (platform::readRegularFile(path, limit, content))
        return std::nullopt;
    return content;
}

std::error_code writeTextFile(const platform::FileWrites& calls, const std::filesystem::path& path,
                              std::string_view text)
{
    // The text and the line feed go to the platform as two pieces of one whole-file write.
    return platform::writeWholeFile(calls, path, platform::OpenFor::replace, {text, "\n"});
}

std::filesystem::path pathFromUtf8(std::string_view text)
{
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::string pathToUtf8(const std::filesystem::path& path)
{
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

} // namespace utils
