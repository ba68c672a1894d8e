#include "utils/file.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <sstream>

namespace utils {

std::optional<std::string> readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

std::optional<std::string> readFileUpTo(const std::filesystem::path& path, std::size_t limit)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    // Piece by piece: the memory follows the file, not the limit.
    std::string content;
    std::array<char, 65536> chunk;
    while (in && content.size() <= limit) {
        const std::size_t wanted = std::min(chunk.size(), limit + 1 - content.size());
        in.read(chunk.data(), static_cast<std::streamsize>(wanted));
        content.append(chunk.data(), static_cast<std::size_t>(in.gcount()));
    }
    return content;
}

bool writeTextFile(const std::filesystem::path& path, std::string_view text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        return false;
    out << text << '\n';
    return true;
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
