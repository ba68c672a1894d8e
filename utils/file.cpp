#include "utils/file.h"

#include <fstream>

namespace utils {

void writeTextFile(const std::filesystem::path& path, std::string_view text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        return;
    out << text << '\n';
}

} // namespace utils
